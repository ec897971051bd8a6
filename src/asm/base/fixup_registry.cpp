#include "asm/base/fixup_registry.h"

#include "asm/base/fixup_records.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"

FixupKindTables k_FixupKinds;

FixupKindReg::FixupKindReg(int kind, FixupCheckFn check, FixupHookFn hook, FixupApplyFn apply)
{
    if (kind < 0 || kind >= kFixupKindCount)
        return;
    k_FixupKinds.check[kind] = check;
    k_FixupKinds.hook[kind] = hook;
    k_FixupKinds.apply[kind] = apply;
}

void AsmNoOpHook(int)
{
}

bool AsmCallFixupHook(int kind)
{
    if (kind < 0 || kind >= kFixupKindCount || !k_FixupKinds.hook[kind])
        return false;
    k_FixupKinds.hook[kind](kind);
    return true;
}

bool AsmCallFixupCheck(int kind, ExprValue& value)
{
    if (kind < 0 || kind >= kFixupKindCount || !k_FixupKinds.check[kind])
        return false;
    k_FixupKinds.check[kind](value);
    return true;
}

bool AsmCallFixupApply(FixupRecord& record)
{
    const int kind = record.Kind();
    if (kind >= kFixupKindCount || !k_FixupKinds.apply[kind]) {
        // Nothing can patch this field later: its word would keep only the constant part while the build went
        // on as if it had succeeded. The use is an error instead, at its own line.
        AsmFixupError(msg::Symbol_Predef, record);
        g_Patch.failed = 1;
        return false;
    }
    // An apply routine reports its failure as an error and leaves the word unchanged; the error-seen flag
    // tells us it did, so that the definition can point at its declaration afterwards.
    const int seenBefore = g_Report.errorSeen;
    g_Report.errorSeen = 0;
    k_FixupKinds.apply[kind](record);
    if (g_Report.errorSeen)
        g_Patch.failed = 1;
    g_Report.errorSeen |= seenBefore;
    return true;
}

void AsmApplyFixup(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupForLabel(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupForValue(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupTrackWritten(FixupRecord& record)
{
    const int kind = record.Kind();
    if (kind >= 109 && kind <= 129 && record.address >= 0 &&
        static_cast<uint32_t>(record.address) < kCodeAddressCount && g_WordTags &&
        g_WordTags[record.address] != 0xFFFF)
        g_Expr.trackRegister = 1;
    AsmCallFixupApply(record);
}

// ---- attribute suffixes ---------------------------------------------------------------------------------------

AttributeSuffix k_AttributeSuffixes[kAttributeSuffixRows + 1];

void AsmResetAttributeSuffixes()
{
    for (AttributeSuffix& row : k_AttributeSuffixes)
        row = AttributeSuffix{};
}

int AsmWidthSuffixKind(int letter, int width)
{
    switch (letter) {
    case 'a': case 'A': return (width >= 8 && width <= 16) ? 76 + width : -1;
    case 'c': case 'C': return (width >= 4 && width <= 16) ? 105 + width : -1;
    case 'd': case 'D': return (width >= 8 && width <= 16) ? 114 + width : -1;
    case 'o': case 'O': return (width >= 4 && width <= 16) ? 67 + width : -1;
    default: return -1;
    }
}
