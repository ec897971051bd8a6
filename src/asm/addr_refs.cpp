/*
 * Stores address references, either in groups that share a target or as loose ones in their own
 * list.
 */
#include "asm/addr_refs.h"

AddrRefTable g_AddrRefTable;

void AddrRefTable::BeginGroup(uint32_t target)
{
    groups_.push_back(Group{target, {}});
}

void AddrRefTable::AddRef(int32_t address, int kind)
{
    // Without an open group the reference is dropped.
    if (!groups_.empty())
        groups_.back().refs.push_back(AddrRef{address, static_cast<uint8_t>(kind)});
}

void AddrRefTable::AddLooseRef(int32_t address, int kind)
{
    loose_.push_back(AddrRef{address, static_cast<uint8_t>(kind)});
}

void AddrRefTable::Clear()
{
    groups_.clear();
    loose_.clear();
}
