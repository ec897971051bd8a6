// The code-address references of a relocatable build, kept for the code placement: groups of references that use
// the value of one target address, and the loose references whose value is their own (moved) address. The
// assembler fills the table while it assembles a relocatable module (a '$' in code adds a loose reference), the
// module reader refills it from module files, and the code placement patches every reference at its new place.
#pragma once

#include <cstdint>
#include <vector>

// The target the loose references are reported with (and the header count of their module-file record).
constexpr uint32_t kAddrRefLooseTarget = 0xFFFFFFFFu;

struct AddrRef {
    int32_t address;  // the referencing word
    uint8_t kind;     // fixup kind
};
class AddrRefTable {
public:
    // Starts a group for the target address; the references added next belong to it.
    void BeginGroup(uint32_t target);
    // Adds a reference to the current group (nothing without one).
    void AddRef(int32_t address, int kind);
    void AddLooseRef(int32_t address, int kind);
    // Calls fn(loose, target, refs) first for the loose references (loose true, target kAddrRefLooseTarget) when
    // there are any, then for every group, newest group first; refs are in the order they were added.
    template <class Fn>
    void ForEach(Fn&& fn) const
    {
        if (!loose_.empty())
            fn(true, kAddrRefLooseTarget, loose_);
        for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
            fn(false, g->target, g->refs);
    }
    // The same walk for the code placement, which renumbers the targets and the referencing addresses in place
    // (fn(loose, target&, refs&); the loose references' target is not to be changed).
    template <class Fn>
    void ForEachMutable(Fn&& fn)
    {
        uint32_t looseTarget = kAddrRefLooseTarget;
        if (!loose_.empty())
            fn(true, looseTarget, loose_);
        for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
            fn(false, g->target, g->refs);
    }
    void Clear();
    bool Empty() const { return groups_.empty() && loose_.empty(); }

private:
    struct Group {
        uint32_t target;
        std::vector<AddrRef> refs;
    };
    std::vector<Group> groups_;  // the current group is the last
    std::vector<AddrRef> loose_;
};
extern AddrRefTable g_AddrRefTable;

struct SymbolRecord;
// A relocatable code label that goes away before the module is written (a LOCAL name at the end of its
// expansion): its pending references become a group of the table at the label's unplaced address, so that the
// code placement patches them as it patches every other reference, and the label keeps no chain.
void AsmHandReferencesToAddrTable(SymbolRecord* symbol);
