#include "asm/directives/equ_directives.h"

#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/directives/define_value.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/encode/register_operands.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"

SymbolRecord* g_BitNameByAddress[kBitNameByAddressCount];
constinit EquState g_Equ;

namespace {

// The pseudo-kinds of a user's renamed system register and system bit.
constexpr int kKindUserSysRegister = 35;
constexpr int kKindUserSysBit = 38;
// Data addresses end here; the by-address label table covers them all.
constexpr uint32_t kDataAddressEnd = kLabelByAddressCount;
constexpr uint32_t kBitTableAddressEnd = 0x100;

// Whether a bit name was noted since the table was last cleared: a program without bit names leaves the table's
// 16 KB untouched, and clearing it is skipped.
bool s_bitNamesNoted = false;

// The description declares registers itself only while no emulator supplies a register model of its own.
bool ChipDescriptionMode()
{
    return g_CurrentChip.loadingChipInc != 0 && g_ChipAttributes.iceChipModel == 0;
}

bool IsBitKind(int kind)
{
    return kind == kSymBit || kind == kSymSysRegBits;
}

bool IsRegisterKind(int kind)
{
    return kind == kSymEqu || kind == kSymSysRegister;
}

uint32_t BitAddress(const ExprValue& v)
{
    return v.value & 0xFFFFu;
}

uint32_t BitNumber(const ExprValue& v)
{
    return (v.value >> 16) & 7u;
}

void NoteBitName(SymbolRecord* label, const ExprValue& v)
{
    SymbolRecord*& slot = g_BitNameByAddress[BitAddress(v) + BitNumber(v) * 256];
    if (!slot) {
        slot = label;
        s_bitNamesNoted = true;
    }
}

void NoteLabelAddress(SymbolRecord* label, uint32_t address)
{
    if (address < kDataAddressEnd && !g_LabelByAddress[address])
        g_LabelByAddress[address] = label;
}

// Links the symbol at the head of a chain.
void LinkAtHead(uint32_t& head, SymbolRecord* symbol)
{
    symbol->link = head;
    head = AsmSymbolOffset(symbol);
}

// Links a bit symbol behind the open register group (at the head of the chain when no group is open).
void LinkInGroup(uint32_t& head, SymbolRecord* symbol)
{
    SymbolRecord* group = AsmSymbolAt(g_Equ.openGroup);
    if (!group || group == symbol) {
        LinkAtHead(head, symbol);
        return;
    }
    symbol->link = group->link;
    group->link = AsmSymbolOffset(symbol);
    // The next bit goes behind this one, so that the bits keep their written order.
    g_Equ.openGroup = AsmSymbolOffset(symbol);
}

// The group stays open only while it is a system register (or one of its bits).
void KeepGroupOnlyForSystemRegister()
{
    const SymbolRecord* group = AsmSymbolAt(g_Equ.openGroup);
    if (!group || (group->kind != kSymSysRegister && group->kind != kSymSysRegBits))
        g_Equ.openGroup = 0;
}

// A register declaration of the description: the symbol heads the chip's chain and opens a group for its bits.
void OpenRegisterGroup(SymbolRecord* label, int index)
{
    g_Equ.currentChipRegister = index;
    LinkAtHead(g_Equ.chipRegisterSymbols, label);
    g_Equ.openGroup = AsmSymbolOffset(label);
}

}  // namespace

void AsmDirEqu(SymbolRecord* label)
{
    ExprValue v = AsmEvalEquValue();
    int kind = v.Kind();
    if (kind == kSymUndefined || !label)
        return;

    enum class Chain { None, ChipRegisterBit, ChipRegister, UserAlias, UserAliasHead, DataSymbols } chain = Chain::None;
    if (IsBitKind(kind) && BitAddress(v) < kBitTableAddressEnd) {
        NoteBitName(label, v);
        const bool systemBit = ChipRegisterIndex(BitAddress(v)) >= 0;
        if (ChipDescriptionMode()) {
            if (systemBit) {
                kind = kSymSysRegBits;
                ChipDeclareRegisterBitAccess(&v);
                KeepGroupOnlyForSystemRegister();
                chain = Chain::ChipRegisterBit;
            }
        } else if (kind == kSymSysRegBits) {
            kind = kKindUserSysBit;
            chain = Chain::UserAlias;
        } else if (g_AsmRequest.libraryTarget) {
            kind = kSymLibBit;
            chain = Chain::DataSymbols;
        }
    } else if (IsRegisterKind(kind) && v.value < kDataAddressEnd) {
        if (ChipDescriptionMode()) {
            NoteLabelAddress(label, v.value);
            const int index = ChipRegisterIndex(v.value);
            if (index >= 0) {
                kind = kSymSysRegister;
                ChipDeclareRegister(index, kChipRegisterDefined);
                chain = Chain::ChipRegister;
            } else {
                g_Equ.openGroup = 0;
            }
        } else if (kind == kSymSysRegister) {
            kind = kKindUserSysRegister;
            chain = Chain::UserAliasHead;
        }
    }

    v.SetKind(kind);
    AsmDefineFromValue(label, v, 0);

    switch (chain) {
    case Chain::ChipRegisterBit:
        LinkInGroup(g_Equ.chipRegisterSymbols, label);
        break;
    case Chain::ChipRegister:
        OpenRegisterGroup(label, ChipRegisterIndex(v.value));
        break;
    case Chain::UserAlias:
    case Chain::UserAliasHead:
        LinkAtHead(g_Equ.userRegisterAliases, label);
        break;
    case Chain::DataSymbols:
        LinkInGroup(g_DataSymbols, label);
        break;
    case Chain::None:
        break;
    }
}

void AsmDirEquAccess(SymbolRecord* label, int access)
{
    if (!ChipDescriptionMode()) {
        AsmErrorAbort(msg::Not_In_System);
        return;
    }
    ExprValue v = AsmEvalEquValue();
    int kind = v.Kind();
    if (kind == kSymUndefined || !label)
        return;

    bool registerDeclared = false;
    bool bitDeclared = false;
    if (IsBitKind(kind) && BitAddress(v) < kBitTableAddressEnd) {
        NoteBitName(label, v);
        if (ChipRegisterIndex(BitAddress(v)) >= 0) {
            kind = kSymSysRegBits;
            if (access == kEquAccessReadModifyWrite) {
                AsmFatal(msg::AsmOpt4_Format);
                return;
            }
            // A bit of a write-only register cannot be readable, nor one of a read-only register writable.
            if (!ChipDeclareRegisterBit(BitAddress(v), BitNumber(v), access)) {
                AsmFatal(msg::AsmOpt4_Format);
                return;
            }
            KeepGroupOnlyForSystemRegister();
            bitDeclared = true;
        }
    } else if (IsRegisterKind(kind) && v.value < kDataAddressEnd) {
        NoteLabelAddress(label, v.value);
        const int index = ChipRegisterIndex(v.value);
        if (index >= 0) {
            kind = kSymSysRegister;
            ChipDeclareRegister(index, static_cast<uint32_t>(access));
            registerDeclared = true;
        } else {
            g_Equ.openGroup = 0;
        }
    } else if (IsBitKind(kind) || IsRegisterKind(kind)) {
        // Past the data memory: no register lives there.
        AsmErrorAbort(msg::Over_RAM);
        return;
    } else {
        AsmFatal(msg::AsmOpt4_Format);
        return;
    }

    if (label->kind != kSymUndefined) {
        AsmErrorAbort(msg::Symbol_Predef);
        return;
    }
    AsmResolveSymbolValue(label, kind, static_cast<int32_t>(v.value));
    if (registerDeclared)
        OpenRegisterGroup(label, ChipRegisterIndex(v.value));
    else if (bitDeclared)
        LinkInGroup(g_Equ.chipRegisterSymbols, label);
}

void AsmDirEquR(SymbolRecord* label)
{
    AsmDirEquAccess(label, kEquAccessRead);
}

void AsmDirEquW(SymbolRecord* label)
{
    AsmDirEquAccess(label, kEquAccessWrite);
}

void AsmDirEquRmw(SymbolRecord* label)
{
    AsmDirEquAccess(label, kEquAccessReadModifyWrite);
}

void AsmDirWLimit()
{
    if (!ChipDescriptionMode()) {
        AsmErrorAbort(msg::Not_In_System);
        return;
    }
    if (g_Equ.currentChipRegister < 0) {
        AsmFatal(msg::AsmOpt4_Format);
        return;
    }
    // The bits of the first mask must be written as 0, those of the second as 1.
    const uint32_t lowMask = AsmEvalExpr().value;
    ChipSetRegisterWriteLow(g_Equ.currentChipRegister, lowMask);
    if (!AsmTokenIsChar(',')) {
        AsmErrorAbort(msg::Miss_Dot);
        return;
    }
    const uint32_t highMask = AsmEvalExpr().value;
    ChipSetRegisterWriteHigh(g_Equ.currentChipRegister, highMask);
    if ((lowMask & highMask) != 0) {
        AsmFatal(msg::AsmOpt4_Format);
        return;
    }
    g_Equ.currentChipRegister = -1;
}

void AsmClearBitNames()
{
    if (s_bitNamesNoted)
        std::memset(g_BitNameByAddress, 0, sizeof g_BitNameByAddress);
    s_bitNamesNoted = false;
}
