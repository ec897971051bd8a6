/*
 * Checks chip-bound directives against the current chip, then emits words, writes keys to a side
 * file next to the target, or sets shared state such as g_ChipBoundDirectives and g_AsmRequest.
 * Both rolling-code directives run one routine and differ only in a flag set just before the call.
 * That routine reads the INI before rewriting it, so a counter already there for the same length
 * stays untouched. Code-option items go to ChipParseCodeOptionItem; the first one it does not take
 * can lead to a listing of the chip's options.
 */
#include "asm/chipbound/chip_area_directives.h"

#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/chipbound/code_options.h"
#include "asm/encode/emit.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

using namespace ChipAttributes;

constexpr const char* kRollingSection = "Rolling Code";
constexpr const char* kUniqueSection = "Unique Code";
// Default handed to ProfileGetString to tell an absent key from a present one; a key whose text is
// "-1" counts as absent too.
constexpr const char* kMissing = "-1";

// The chips whose rolling code must not stand in the first page.
constexpr const char* kRollingAvoidChips[] = {
    "QL3P7066",  "QL3P7056D",  "QL3P7266B",  "QL3P7178",  "QL3P7278",  "QL3P7277A", "QL3P7296A",
    "QL3P70L86", "QL3P72786",  "QL3P72787",  "QL3P72966A", "QL3P72967A", "QL3P70662", "QL3P72668B",
};
// Also listed above, so this chip gets the first-page check as well as its own count rule: 2, 4, 6
// or 8 words.
constexpr const char* kRolling13BitChip = "QL3P70L86";

// One-shot switch from AsmDirRollingCodeFfff to RollingCode, which takes and clears it on entry.
bool s_rollingFfff = false;

// The side file beside the target: its file name's extension replaced. Empty when the file name has none.
std::string SideFilePath(const char* ext)
{
    const std::string& target = g_AsmRequest.targetPath;
    if (AppSplitPath(target).ext.empty())
        return {};
    return AppPathWithExt(target, ext);
}

// Reports a failed write itself, so callers just stop; keys written before the failure stay in the
// file.
bool WriteKey(const std::string& file, const char* section, const char* key, const std::string& value)
{
    if (ProfileWriteString(file, section, key, value.c_str()))
        return true;
    AsmOutputErrorf("Cannot write output file %s ...", file.c_str());
    return false;
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

void RollingCode()
{
    // Cleared before any check can end the statement; otherwise a failed FFFF directive would turn
    // the next plain one into FFFF.
    const bool ffff = s_rollingFfff;
    s_rollingFfff = false;
    const std::string ini = SideFilePath("INI");
    if (ini.empty())
        return;
    g_AsmRequest.keepIni = 1;
    // Must be read before Word_Length is overwritten below, since the keep-or-reset choice for
    // Count and Step compares old with new.
    const int oldLength = g_AsmRequest.iniFound ? ProfileGetInt(ini, kRollingSection, "Word_Length", 0) : 0;

    const uint32_t n = AsmEvalExpr().value;
    if (ffff) {
        g_ChipBoundDirectives.rollingCodeReserved = 1;
        g_ChipBoundDirectives.rollingCodeWords = n;
    }
    if (g_Emit.segmentKind != kSegCode)
        AsmErrorAbort(msg::Roll_Pos);
    if (AsciiEqualNoCase(g_CurrentChip.name, kRolling13BitChip)) {
        if (n < 1 || n > 8)
            AsmErrorAbort(msg::Roll_13bit_Cnt);
        if (n & 1)
            AsmErrorAbort(msg::Roll_13bit_EvenNum);
    } else if (n < 1 || n > 4) {
        AsmErrorAbort(msg::Roll_Cnt);
    }
    // Start of the area, taken before the words are emitted; the checks and the Address key both
    // use it.
    const uint32_t a = g_Emit.locationCounter;
    for (const char* chip : kRollingAvoidChips)
        if (AsciiEqualNoCase(g_CurrentChip.name, chip) && a >= 1 && a <= 0xFF)
            AsmErrorAbort(msg::Roll_Avoid);
    // Address 0 is refused, and so is an area covering address 8: from 5, three words end at 7 and
    // pass, four end at 8 and fail.
    if (a == 0 || (a <= 8 && a + n - 1 >= 8))
        AsmErrorAbort(msg::Roll_1or8Adr);
    if ((a & 1) == 0)
        AsmErrorAbort(msg::Roll_EvenAdr);
    for (uint32_t i = 0; i < n; ++i)
        AsmEmitDataWord(ffff ? 0xFFFF : 0x0000);

    if (!WriteKey(ini, kRollingSection, "Address", Hex(a)) ||
        !WriteKey(ini, kRollingSection, "Word_Length", std::to_string(n)) ||
        !WriteKey(ini, kRollingSection, "Order", "L2H"))
        return;
    const bool countExisted = ProfileGetString(ini, kRollingSection, "Count", kMissing) != kMissing;
    if (!WriteKey(ini, kRollingSection, "Format", ffff ? "FFFF" : "0000"))
        return;
    // A counter the programming tool has advanced for the same length is kept.
    if (countExisted && oldLength == static_cast<int>(n))
        return;
    // Four digits per word: for n = 2 Count becomes "00000000" and Step "00000001". A changed
    // length resets both, because the old digit strings would no longer fit.
    if (!WriteKey(ini, kRollingSection, "Count", std::string(4 * n, '0')))
        return;
    const bool stepExisted = ProfileGetString(ini, kRollingSection, "Step", kMissing) != kMissing;
    // Reached with an unchanged length only if Count was absent; a Step already there is then
    // kept.
    if (stepExisted && oldLength == static_cast<int>(n))
        return;
    WriteKey(ini, kRollingSection, "Step", std::string(4 * n - 1, '0') + "1");
}

}  // namespace

void AsmDirRollingCode()
{
    RollingCode();
}

void AsmDirRollingCodeFfff()
{
    s_rollingFfff = true;
    RollingCode();
}

void AsmDirUniqueCode()
{
    uint32_t a = g_Emit.locationCounter;
    const uint32_t n = AsmEvalExpr().value;
    // These chips need the directive to stand exactly at RomSize - 7, e.g. 0xFF9 for a ROM of
    // 0x1000 words, and get two zero words. For other names nothing is emitted and the address is
    // computed, wherever the directive stands.
    if (g_CurrentChip.name.rfind("QL3P", 0) == 0) {
        if (g_Emit.segmentKind != kSegCode)
            AsmErrorAbort(msg::Unique_Pos);
        if (n != 2)
            AsmErrorAbort(msg::Unique_Cnt);
        if (a != RomSize - 7)
            AsmReportf(kReportError | kReportHere | kReportInvalid, msg::Unique_Adr, RomSize - 7);
        for (uint32_t i = 0; i < n; ++i)
            AsmEmitDataWord(0);
    } else {
        if (n != 2)
            AsmErrorAbort(msg::Unique_Cnt);
        a = RomSize - 7;
    }
    const std::string uni = SideFilePath("UNI");
    if (uni.empty())
        return;
    if (WriteKey(uni, kUniqueSection, "Chip_Name", g_CurrentChip.name) &&
        WriteKey(uni, kUniqueSection, "Address", Hex(a)))
        WriteKey(uni, kUniqueSection, "Word_Length", std::to_string(n));
}

void AsmDirFillSpace()
{
    if (OtpBodySize == 0)
        AsmErrorTextAbort("Only OTP can use .Fill_Space command !!!");
    if (!g_CurrentChip.testCodeName.empty())
        AsmErrorTextAbort("Because exist test program, so the function be disabled !!!");
    // Held unsigned, so a negative operand such as -1 becomes 0xFFFFFFFF and fails the range
    // check.
    const uint32_t value = AsmEvalExpr().value;
    if (value > 0xFFFF)
        AsmErrorSkipStatement(msg::Over_0x10000);
    g_ChipBoundDirectives.fillWord = static_cast<int32_t>(value);
}

void AsmDirCodeOption()
{
    if (g_ChipRecord.familyIndex == 0)
        AsmErrorAbort(msg::Chk_Option_Pos1);
    // Items count only while the code-option block is open; a library target is refused unless
    // linkExpectMain is set.
    if (g_Tok.codeOptionBlock.state != kCodeOptionBlockOpen ||
        (g_AsmRequest.libraryTarget && !g_AsmRequest.linkExpectMain))
        AsmErrorAbort(msg::Chk_Option_Pos2);
    if (g_ChipAttributes.iceChipModel != 0)
        AsmErrorAbort(msg::Not_The_uC);
    if (ChipParseCodeOptionItem() != -1)
        return;
    // Only the first unknown option gets the NoDef1 message and the possible listing; later ones
    // end with NoDef2, so the listing is not repeated.
    if (g_CodeOptions.tables.unknownSeen)
        AsmErrorAbort(msg::Chk_Option_NoDef2);
    g_CodeOptions.tables.unknownSeen = 1;
    AsmError(msg::Chk_Option_NoDef1);
    if (k_Messages[msg::Chk_Option_NoDef1].info == nullptr) {
        AsmOutputPrintf("Please use the following code to defined .Code_Option");
        AsmListCodeOptions();
    }
    // AsmError only reports, which lets the listing print first; the statement is ended here.
    AsmAbortStatement();
}

void AsmDirNoCodeOptionWindow()
{
    g_AsmRequest.runFlags |= kBuildRunNoOptionWindow;
    AsmNextToken();
}

void AsmListCodeOptions()
{
    const int rows = ChipOptionRowCount();
    for (int row = 0; row < rows; ++row) {
        // Entry 0 is the option's name, the rest its value names; an empty list marks a row where
        // no option starts.
        const OptionNameList& list = g_CodeOptions.tables.names[row];
        if (list.empty())
            continue;
        std::string line = "   .Code_Option  ";
        // Right-aligns names in 15 columns. The guard matters because the unsigned difference
        // would wrap for a longer name.
        if (list[0].size() < 15)
            line.append(15 - list[0].size(), ' ');
        line += list[0];
        line += "     ";
        // Tracks the first printed value rather than index 1, since unnamed values are skipped:
        // "", "A", "B" gives "A/B" without a leading slash.
        bool first = true;
        for (size_t i = 1; i < list.size(); ++i) {
            if (list[i].empty())
                continue;
            if (!first)
                line += '/';
            line += list[i];
            first = false;
        }
        AsmOutputPrintf("%s", line.c_str());
    }
}
