// The chip-syntax fields (fixup kinds 46-61): values that a chip's encode hook completes after the statement, set
// aside as statement-local records.
#include "asm/expr/fixup_kind_support.h"
#include "asm/expr/fixup_kinds.h"

AsmChipFieldHooks g_ChipFieldHooks;

namespace fixupkind {
namespace {

constexpr int kStatementPatchKind = 19;  // g_Patch.kind while statement-local records are applied
constexpr int kChipFieldFirst = 46;
constexpr int kChipFieldLast = 61;
constexpr int kChipFieldWords = 5;

// Chip-syntax fields (kinds 46-61): a non-zero value is set aside for the chip's encode hook, and the field
// itself stays 0 until the hook completes the instruction.
template <int Kind>
void CheckChipField(ExprValue& v)
{
    if (v.value == 0)
        return;
    const int variant = Kind - kChipFieldFirst;
    if (g_ChipFieldHooks.operand && g_ChipFieldHooks.operand(variant, v.value))
        return;
    FixupRecord record{};
    record.SetHereKind(Kind);
    record.line = static_cast<int32_t>(v.value);
    g_FixupKindState.statementLocalRefs.push_back(record);
    g_Tok.refMode = Kind;
    v.value = 0;
}

template <int Kind>
void ApplyChipField(FixupRecord& r)
{
    if (g_Patch.kind == kStatementPatchKind) {
        g_Patch.value = r.line;
        r.line = static_cast<int32_t>(g_Reader.curLine);
        r.file = static_cast<uint16_t>(g_Reader.curFile);
    }
    const int result = g_ChipFieldHooks.encode
                           ? g_ChipFieldHooks.encode(Kind - kChipFieldFirst, static_cast<uint32_t>(r.address))
                           : 0;
    if (result >= 6)
        return AsmFixupError(result, r);
    // The encoder rewrote up to five words; the listing shows as many as it says (0 means all five).
    const int words = result <= 0 ? kChipFieldWords : result;
    const uint32_t available =
        r.address >= 0 && static_cast<uint32_t>(r.address) < kCodeAddressCount
            ? kCodeAddressCount - static_cast<uint32_t>(r.address)
            : 0;
    AsmFixupRefreshListing(r, static_cast<int>(available < static_cast<uint32_t>(words) ? available : words));
}

template <int... K>
void Register(Seq<K...>)
{
    (FixupKindReg(K, CheckChipField<K>, HookOwn, ApplyChipField<K>), ...);
}

}  // namespace

void RegisterChipFieldKinds()
{
    Register(MakeSeq<kChipFieldFirst, kChipFieldLast - kChipFieldFirst + 1>::type{});
}

}  // namespace fixupkind

void AsmReleasePendingReferences(int patch)
{
    if (!patch) {
        g_FixupKindState.statementLocalRefs.clear();
        return;
    }
    // Applying may record nothing new, but take the records out first so that a routine that reports cannot
    // see them twice.
    std::vector<FixupRecord> records;
    records.swap(g_FixupKindState.statementLocalRefs);
    for (FixupRecord& record : records) {
        g_Patch.kind = fixupkind::kStatementPatchKind;
        AsmApplyFixup(record);
    }
    records.clear();
    // Keep the storage for the next statement.
    if (g_FixupKindState.statementLocalRefs.empty())
        g_FixupKindState.statementLocalRefs.swap(records);
}
