/*
 * Checks and completes the assembled image in g_CodeWords, with g_SourceRecords telling which
 * words have a source line. ChipPostAssemblyPass runs the reserved-word checks, computes the
 * option value, then completes the image in one of three ways: emulator start-up routine,
 * test-code merge, or fill and option words. The reset-jump check and the checksum lines follow.
 * The steps share g_ChipPostAssembly, g_ChipRecord and g_ChipBoundDirectives, and later ones read
 * what earlier ones left there, so their order matters. A step signals failure by returning 0 or
 * through g_Report.asmOutputValid.
 */
#include "asm/pass/chip_post_pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/chipbound/code_options.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"

namespace {

using namespace ChipAttributes;

// The top two bits tell a jump from other instructions and the low 14 hold its target: 0x8010
// jumps to word 0x10.
constexpr uint16_t kJmpMask = 0xC000;
constexpr uint16_t kJmp = 0x8000;
constexpr uint16_t kMovAImm = 0x2D00;    // MOV A,#v
constexpr uint16_t kB0MovRegA = 0x2F00;  // B0MOV r,A
constexpr uint16_t kSmov = 0x0100;       // SMOV r: register r takes the write mask held in A
constexpr uint16_t kB0MovPflag = 0x3600; // B0MOV PFLAG,#v
constexpr uint16_t kGreenB0bsetFf = 0x6FFF;  // B0BSET 0FFh.7
constexpr uint16_t kGreenB0bsetEf = 0x6FEF;  // B0BSET 0EFh.7
constexpr uint16_t kOtpMark = 0x5A;
// The emulator's board type whose register map has the built-in form.
constexpr int kEpmBoardType = 3;
constexpr int kEpmValueCapacity = 512;

// An address past the image reads as 0, so the checks may look beyond the last word.
uint16_t Word(uint32_t address)
{
    return address < kCodeAddressCount ? g_CodeWords[address] : 0;
}

// Stores a word of the image; an address past the image is left alone rather than written into what follows.
void SetWord(uint32_t address, uint32_t value)
{
    if (address < kCodeAddressCount)
        g_CodeWords[address] = static_cast<uint16_t>(value);
}

// The word's record as one the pass itself wrote: assembled, without a source line.
void MarkNoLine(uint32_t address)
{
    if (address < kCodeAddressCount)
        g_SourceRecords[address].InitNone(1);
}

// Judges by the source record and not by the word's value; SetWord stores no record, so a word
// patched by it alone does not count as written.
bool WrittenBySource(uint32_t address)
{
    return address < kCodeAddressCount && !ImgRecordIsEmpty(&g_SourceRecords[address]);
}

// Where a message about the word at `address` goes: its source line, or no line when the record has none.
ReportPosition PositionOf(uint32_t address)
{
    if (address >= kCodeAddressCount)
        return {};
    const AddressSourceRecord& r = g_SourceRecords[address];
    if (r.line == 0 || r.IsSpecialLine())
        return {};
    return {r.line, r.file};
}

// Reports `id` at the word's line and stops the assembly. Always 0, the checks' failure result.
int StopAt(int id, uint32_t address)
{
    // The position has to be set first, because the report call that follows keeps it instead of
    // choosing its own.
    g_Report.reportPos = PositionOf(address);
    AsmReportKeepPosition(id);
    AsmStopAssembly();
    return 0;
}

bool RuleGreenAny()
{
    return GREEN_B0BSET_LIMIT || GREEN_B0BSET_LIMIT_0XEF || GREEN_NOP_LIMIT;
}

// The words after one green-mode entry.
int CheckGreenEntry(uint32_t entry)
{
    // All the rules that are switched on look at this one word, the first after the entry; the
    // word behind it must be 0 in every case.
    const uint32_t k = entry + 1;
    if (GREEN_B0BSET_LIMIT && Word(k) != kGreenB0bsetFf)
        return StopAt(msg::Chk_Green_B0BSET, k);
    if (GREEN_B0BSET_LIMIT_0XEF && Word(k) != kGreenB0bsetEf)
        return StopAt(msg::Chk_Green_B0BSET_0XEF, k);
    if (GREEN_NOP_LIMIT && Word(k) != 0)
        return StopAt(msg::Chk_Green_NOP, k);
    if (Word(k + 1) != 0)
        return StopAt(msg::Chk_Green_NOP, k + 1);
    return 1;
}

// Checks i-th entry by i-th entry, up to the number noted. Without a green rule or without entries
// there is nothing to check and the result is 1.
int CheckGreenEntries()
{
    if (!RuleGreenAny() || g_ChipPostAssembly.greenEntryCount == 0)
        return 1;
    uint32_t previous = 0;
    const uint32_t usable = std::min(g_ChipRecord.romSize, kCodeAddressCount);
    for (uint32_t i = 0; i < g_ChipPostAssembly.greenEntryCount; ++i) {
        uint32_t entry;
        if (i < kGreenEntryMax) {
            entry = g_ChipPostAssembly.greenEntries[i];
        } else {
            // Past the recorded ones the entries are found again in the image, after the previous one.
            entry = previous + 1;
            while (entry < usable && Word(entry) != kGreenEntryWord)
                ++entry;
            // The search ran off the usable ROM, so no further entry is left and the check passes.
            if (entry >= usable)
                break;
        }
        if (!CheckGreenEntry(entry))
            return 0;
        previous = entry;
    }
    return 1;
}

void FillFreeRom()
{
    // A fill word of -1 means that none is set; the free words then keep their contents.
    if (g_ChipBoundDirectives.fillWord == -1)
        return;
    // Starts at the size snapshot from ChipCheckReservedAreas, which must therefore have run
    // before. Later growth of usedSize does not move the start of the fill.
    for (uint32_t a = g_ChipPostAssembly.usedSizeAtPass; a < UserRomSize; ++a)
        SetWord(a, static_cast<uint32_t>(g_ChipBoundDirectives.fillWord) & 0xFFFF);
}

bool WordForm()
{
    return PgmType == 3 || (PgmType >= 6 && PgmType <= 15);
}

// The number of option blocks past block 0 whose fixed sets follow the option value.
int ExtraOptionBlocks()
{
    if (!NEW_CODEOPTION)
        return 0;
    return SmallCore ? kOptionBlockMax - 1 : 3;
}

// Four words from `top` downward: the set's four 16-bit quarters (word form) or its eight bytes, the first in the
// high byte of the top word (byte form).
void StoreSet(uint32_t top, uint64_t set)
{
    // The lowest 16 bits go to the top word. With 0x2211 as the lowest quarter, word form stores
    // 0x2211 there and byte form 0x1122; the next quarter goes one address lower.
    for (int q = 0; q < 4; ++q) {
        uint32_t w;
        if (WordForm()) {
            w = static_cast<uint32_t>(set >> (16 * q)) & 0xFFFF;
        } else {
            const uint32_t b0 = static_cast<uint32_t>(set >> (16 * q)) & 0xFF;
            const uint32_t b1 = static_cast<uint32_t>(set >> (16 * q + 8)) & 0xFF;
            w = b0 << 8 | b1;
        }
        SetWord(top - static_cast<uint32_t>(q), w);
    }
}

// ---- test-code merge --------------------------------------------------------------------------------------------

int MergeTestCode()
{
    const std::string path = AppFindUnderProgramFolder(g_CurrentChip.testCodeName);
    if (path.empty()) {
        AsmErrorTextStop("Loss test-file, (At QL3ASM.ZIP) ...");
        return 0;
    }
    g_ChipRecord.codeSize = RomSize;
    // Cleared before the test code is assembled through the same file routine, so that this pass
    // is not installed as its post-assembly routine when that assembly starts.
    g_PostAssemblyRoutine = nullptr;
    if (!g_Cfg.listTest && g_Listing.state == 2)
        g_Listing.state = 1;
    AsmAssembleFile(path.c_str(), kPassInternal);
    if (!g_Report.asmOutputValid)
        return 0;

    // The top words this merge fills. In layout 2, from RomSize - 10 up: word sum, byte sum, four
    // name words, four option words. Otherwise, from RomSize - 8 up: four name words, word sum, 0,
    // byte sum, one option word.
    const uint32_t n = g_CodeOptions.layout == 2 ? 10 : 8;
    if (RomSize < n || RomSize > kCodeAddressCount)
        return StopAt(msg::TestCode_OverWrite, kCodeAddressCount);
    if (WrittenBySource(RomSize - n))
        return StopAt(msg::TestCode_OverWrite, RomSize - n);
    // Gives the top words records without a line, which ChipStoreOptionWords does not take for
    // words of the program.
    for (uint32_t a = RomSize - n; a < RomSize; ++a)
        MarkNoLine(a);

    ChipStoreOptionWords();
    if (!g_Report.asmOutputValid)
        return 0;
    // k = 2, 4, 6, 8 land at RomSize - 8, - 7, - 6 and - 5. With an ICE chip model set, the last
    // of them is replaced by 0 below.
    for (int k = 2; k <= 8; k += 2)
        SetWord(RomSize - 8 + static_cast<uint32_t>(k - 2) / 2, ChipNameWord(g_CurrentChip.name.c_str(), k));
    if (g_ChipAttributes.iceChipModel != 0)
        SetWord(RomSize - 5, 0);

    const uint32_t byteSum = ChipByteSum(0, std::min(UserRomSize, kCodeAddressCount)) & 0xFF;
    if (g_CodeOptions.layout == 2) {
        SetWord(RomSize - 9, byteSum);
    } else {
        SetWord(RomSize - 2, byteSum);
        SetWord(RomSize - 3, 0);
    }
    // Summed only now because the name, option and byte-sum words lie in the range when it starts
    // below them; changing one of them afterwards would make the sum stale.
    uint32_t wordSum = 0;
    for (uint32_t a = UserRomSize; a < RomSize; ++a)
        wordSum += Word(a);
    for (uint32_t a = 4; a <= 7; ++a)
        wordSum += Word(a);
    // Stores the negative of the sum in 16 bits: a sum of 0x1234 gives 0xEDCC.
    SetWord(g_CodeOptions.layout == 2 ? RomSize - 10 : RomSize - 4, (0u - wordSum) & 0xFFFF);
    return 1;
}

// ---- format-2 finishing -------------------------------------------------------------------------------------------

struct Parity {
    // x collects flag bits for the low byte of the check word; p and q are the XOR of the words at
    // even and at odd addresses.
    uint32_t x = 0;
    uint16_t p = 0;
    uint16_t q = 0;
};

// Toggles bit 1 of x when the word's top two bits are 01, and bit 0 when bits 7-6 are 01. So
// 0x4040 toggles both and 0xC040 only bit 0.
void ParityFlags(Parity& s, uint16_t w)
{
    if ((w & 0xC000) == 0x4000)
        s.x ^= 2;
    if ((w & 0xC0) == 0x40)
        s.x ^= 1;
}

void ParityPair(Parity& s, uint16_t a, uint16_t b)
{
    s.p ^= a;
    s.q ^= b;
    ParityFlags(s, a);
    ParityFlags(s, b);
}

// Returns the check value K that the Build pane shows.
uint32_t FinishFormat2()
{
    // The caller must make sure that RomSize is at least 16, or top - 16 wraps, and that the
    // option words are already stored in the last four words, since parity and sum take them in.
    const uint32_t top = RomSize;
    Parity s;
    for (uint32_t i = 0; i < top - 16; i += 2)
        ParityPair(s, Word(i), Word(i + 1));
    for (uint32_t a = top - 16; a < top - 10; ++a)
        MarkNoLine(a);
    for (uint32_t a = top - 10; a < top - 4; ++a) {
        MarkNoLine(a);
        SetWord(a, 0xFFFF);
    }
    for (uint32_t a = top - 4; a < top; a += 2) {
        MarkNoLine(a);
        MarkNoLine(a + 1);
        ParityPair(s, Word(a), Word(a + 1));
    }
    const uint16_t p = s.p;
    const uint16_t q = s.q;
    SetWord(top - 16, p);
    SetWord(top - 15, q);
    // The parity words themselves count for the flags too, but are not folded back into p and q.
    ParityFlags(s, p);
    ParityFlags(s, q);

    // The four words left out of the sums will hold d, k and their complements. A byte and its
    // complement add up to 0xFF, so those words contribute 4 * 0xFF = 0x3FC whatever they hold,
    // and k is the byte sum of the finished image.
    uint32_t k = 0x3FC + ChipByteSum(0, top - 14) + ChipByteSum(top - 10, top);
    if (k & 0x8000)
        s.x |= 0x20;
    if (k & 0x80)
        s.x |= 0x10;
    k &= 0xFFFF;
    // The low byte of k goes to the high byte, above a fixed bit 6 and the flags. For k = 0x12A4
    // and parity flags 2, bit 7 of k adds 0x10 and d becomes 0xA452.
    const uint32_t d = ((k << 8) & 0xFF00) | 0x40 | s.x;
    SetWord(top - 14, d);
    SetWord(top - 13, k);
    SetWord(top - 12, d ^ 0xFFFF);
    SetWord(top - 11, k ^ 0xFFFF);
    return k;
}

// ---- the emulator start-up routine --------------------------------------------------------------------------------

int EpmStartup()
{
    if (!g_CurrentChip.testCodeName.empty()) {
        SetWord(g_ChipRecord.romSize, kOtpMark);
    } else if (g_CurrentChip.name.rfind("QL3P", 0) == 0) {
        FillFreeRom();
        SetWord(RomSize - 1, kOtpMark);
    } else if (g_CurrentChip.name.rfind("QL33X", 0) == 0) {
        // Rounds the used size up to the next multiple of 0x200: 0x1234 becomes 0x1400, while
        // 0x1200 stays.
        TestStart = (g_ChipPostAssembly.usedSize + 0x1FF) & 0xFE00;
    }

    // The built-in register map, as the emulator board of this type takes it; no emulator setting is changed.
    int mask[kIceRegisterMapSize];
    // Pairs of register and value; a register of 0 ends the list, so the zero fill marks the end.
    int values[kEpmValueCapacity] = {};
    ChipBuildIceRegisterMap(mask, values, kEpmValueCapacity, kEpmBoardType);

    std::vector<uint16_t> routine;
    if (values[0] != 0) {
        // Every listed register first gets the write mask 0xFF, so that the values stored next
        // reach all its bits; the final masks follow further down.
        routine.push_back(kMovAImm | 0xFF);
        for (int i = 0; i + 1 < kEpmValueCapacity && values[i] != 0; i += 2)
            routine.push_back(static_cast<uint16_t>(kSmov + (values[i] & 0xFF)));
        for (int i = 0; i + 1 < kEpmValueCapacity && values[i] != 0; i += 2) {
            routine.push_back(static_cast<uint16_t>(kMovAImm + (values[i + 1] & 0xFF)));
            routine.push_back(static_cast<uint16_t>(kB0MovRegA + (values[i] & 0xFF)));
        }
    }
    bool loaded = false;
    int last = 0;
    for (int r = 0x70; r <= 0xFF; ++r) {
        if (mask[r] == -1)
            continue;
        // A still holds the last mask, so it is loaded again only when the mask changes: masks
        // 0x0F, 0x0F, 0xF0 take five words instead of six. The loaded flag makes sure that a first
        // mask of 0 is loaded as well.
        if (!loaded || mask[r] != last) {
            routine.push_back(static_cast<uint16_t>(kMovAImm + (mask[r] & 0xFF)));
            last = mask[r];
            loaded = true;
        }
        routine.push_back(static_cast<uint16_t>(kSmov + r));
    }
    // The routine ends with PFLAG set to 0 and a copy of the program's words 0-3, so the reset
    // jump runs from here. They must be copied before words 0-5 are overwritten below.
    routine.push_back(kB0MovPflag);
    for (uint32_t a = 0; a < 4; ++a)
        routine.push_back(Word(a));

    const uint32_t start = TestStart;
    const uint32_t end = start + static_cast<uint32_t>(routine.size());
    // Checked before the routine or words 0-5 are stored; end is the address after the last word,
    // so ending exactly at RomSize is allowed.
    if (end > std::min(RomSize, kCodeAddressCount)) {
        AsmErrorTextStop("The emulator start-up routine does not fit in the ROM !!!");
        return 0;
    }
    for (uint32_t i = 0; i < routine.size(); ++i)
        SetWord(start + i, routine[i]);
    // Raises the used size over the routine, so that the checksum range and the size figures
    // include it.
    g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, end);
    g_Emit.highestEmitted = std::max(g_Emit.highestEmitted, end);

    SetWord(0, kMovAImm | 0xFF);
    SetWord(1, kSmov + 0x86);
    SetWord(2, kSmov + 0xCF);
    SetWord(3, 0x0000);
    // A jump holds only 14 address bits, so the bits above them go to PFLAG bits 4-7. A start of
    // 0x5400 gives 0x3610 here and the jump 0x9400 in the next word.
    SetWord(4, kB0MovPflag + ((start >> 10) & 0xF0));
    SetWord(5, kJmp + (start & 0x3FFF));
    return 1;
}

// ---- EPROM checksum -----------------------------------------------------------------------------------------------

// Raises nothing that the size report and the image header read: they show the size the program really uses.
void ReportEpromChecksum(bool format2Finished, uint32_t k)
{
    // A program smaller than RomSize is summed over the whole user ROM or the whole ROM, free
    // words included.
    uint32_t used = g_ChipPostAssembly.usedSize;
    if (used < RomSize)
        used = New_Checksum ? UserRomSize : RomSize;
    const uint32_t end = std::min(used, kCodeAddressCount);
    uint32_t b = ChipByteSum(0, end);
    // Takes the words from UserRomSize on out of the sum again, except for the last five before
    // end.
    if (NEW_CODEOPTION && end >= 5 && end - 5 > UserRomSize)
        b -= ChipByteSum(UserRomSize, end - 5);
    // The figures need the old romSize, so they are taken before it is set to RomSize. They are
    // signed, since each difference can fall below zero.
    g_ChipPostAssembly.sizeFigures.usedPastRom = static_cast<int32_t>(used - RomSize);
    g_ChipPostAssembly.sizeFigures.usablePastRom = static_cast<int32_t>(g_ChipRecord.romSize - RomSize);
    g_ChipPostAssembly.sizeFigures.usablePastUsed = static_cast<int32_t>(g_ChipRecord.romSize - used);
    g_ChipRecord.romSize = RomSize;
    b &= 0xFFFF;
    // A reserved word counts as two bytes of 0xFF: three words take off 1530.
    if (g_ChipBoundDirectives.rollingCodeReserved)
        b = (b - 2 * 255 * g_ChipBoundDirectives.rollingCodeWords) & 0xFFFF;
    if (AsmFormat == 2) {
        if (format2Finished)
            AsmOutputPrintf("EPROM Check Sum is %04X.", k);
        return;
    }
    AsmOutputPrintf("EPROM Check Sum is %04X.", b);
}

bool SecurityEnabled()
{
    auto enabled = [](const char* option) {
        // The looked-up field packs the wanted setting from bit 16 up, the mask in bits 8-15 and
        // the shift in bits 0-7. A field of 0x00010320 asks whether option bits 33-32 hold 1.
        const uint32_t field =
            ChipLookupIncOptionField(g_CurrentChip.name.c_str(), ".ASSEMBLY", "OPTION", option, "Enable");
        const uint32_t position = field >> 16;
        const uint32_t mask = (field >> 8) & 0xFF;
        const uint32_t bit = field & 0xFF;
        return ((g_CodeOptions.value >> (bit & 63)) & mask) == position;
    };
    auto exists = [](const char* option) {
        return ChipLookupIncOptionField(g_CurrentChip.name.c_str(), ".ASSEMBLY", "OPTION", option, "Enable") != 0;
    };
    // A chip with both split options counts as secured when either one is enabled.
    if (exists("Security0") && exists("Security1"))
        return enabled("Security0") || enabled("Security1");
    return enabled("Security");
}

}  // namespace

// ---- shared pieces ----------------------------------------------------------------------------------------------------

uint32_t ChipByteSum(uint32_t from, uint32_t to)
{
    // The sum is not cut to 16 bits, so callers mask it themselves. An empty or reversed range
    // gives 0.
    uint32_t sum = 0;
    to = std::min(to, kCodeAddressCount);
    for (uint32_t a = from; a < to; ++a) {
        const uint32_t w = g_CodeWords[a];
        sum += (w & 0xFF) + (w >> 8);
    }
    return sum;
}

uint16_t ChipNameWord(const char* name, int k)
{
    // For the name "QL3P65" and k = 2 the characters '3' and 'P' give 0x5033. A name that ends
    // after the first character gets a blank in the high byte.
    const size_t length = std::strlen(name);
    const size_t at = static_cast<size_t>(k);
    if (at >= length)
        return 0x2020;
    const uint8_t low = static_cast<uint8_t>(name[at]);
    const uint8_t high = at + 1 < length ? static_cast<uint8_t>(name[at + 1]) : 0x20;
    return static_cast<uint16_t>(high << 8 | low);
}

uint8_t ChipSecurityByte(uint8_t b)
{
    // The second test sees the result of the first, though they touch different bits: 0x40 becomes
    // 0x44 and then 0xC4, and 0x00 becomes 0x04.
    if ((b & 0x02) == 0)
        b ^= 0x04;
    if ((b & 0xC0) == 0x40)
        b |= 0x80;
    return b;
}

// The count goes on when the list is full; CheckGreenEntries uses the surplus to know how many
// more entries to search for in the image.
void ChipNoteGreenEntry(uint32_t address)
{
    if (g_ChipPostAssembly.greenEntryCount < kGreenEntryMax)
        g_ChipPostAssembly.greenEntries[g_ChipPostAssembly.greenEntryCount] = address;
    ++g_ChipPostAssembly.greenEntryCount;
}

void ChipResetGreenEntries()
{
    // The old addresses may stay, because entries are read only below the count.
    g_ChipPostAssembly.greenEntryCount = 0;
}

// ---- the checks -----------------------------------------------------------------------------------------------------

int ChipCheckReservedAreas()
{
    // Taken before the validity test, so the marks are current even when the assembly has failed.
    g_ChipPostAssembly.usedSizeAtPass = g_ChipPostAssembly.usedSize;
    g_ChipPostAssembly.highestAtPass = g_Emit.highestEmitted;
    if (!g_Report.asmOutputValid)
        return 0;
    // Any source word here is refused, even one with the value 0; the checks further down go by
    // value instead. The mask test code is stored only after that check has passed.
    if (!ENABLE_ORG4_7) {
        for (uint32_t a = 4; a <= 7; ++a)
            if (WrittenBySource(a))
                return StopAt(msg::Chk_Code_4_7, a);
        if (g_AsmRequest.runFlags & kBuildRunMaskTestCode)
            for (uint32_t a = 4; a <= 7; ++a)
                SetWord(a, MaskTestCode[a - 4]);
    }
    if (ORG8_LIMIT && (Word(8) & kJmpMask) != kJmp && Word(8) != 0)
        return StopAt(msg::Chk_Code_8, 8);
    if (ORG0_LIMIT && Word(0) != 0)
        return StopAt(msg::Chk_Code_0, 0);
    if (ORG3E4_3FB_LIMIT)
        for (uint32_t a = 0x3E4; a <= 0x3FB; ++a)
            if (Word(a) != 0)
                return StopAt(msg::Chk_Code_3E4_3FB, a);
    return CheckGreenEntries();
}

int ChipCheckResetJump()
{
    if (ENABLE_ORG4_7)
        return 1;
    // One jump is enough: 0x8010 passes, while 0x8005 does not, since it lands in the reserved
    // words.
    for (uint32_t a = 0; a < 4; ++a) {
        const uint16_t w = Word(a);
        if ((w & kJmpMask) == kJmp && (w & 0x3FFF) >= 8)
            return 1;
    }
    ReportPosition at{g_CurrentChip.statementPos.line, g_CurrentChip.statementPos.file};
    // The message goes to the highest of words 3 to 0 that has a source line, else to the chip
    // statement.
    for (int a = 3; a >= 0; --a) {
        const ReportPosition p = PositionOf(static_cast<uint32_t>(a));
        if (!p.Empty()) {
            at = p;
            break;
        }
    }
    g_Report.reportPos = at;
    AsmReportKeepPosition(msg::Chk_Code_0_3);
    AsmStopAssembly();
    return 0;
}

// ---- ROM finishing ----------------------------------------------------------------------------------------------------

void ChipStoreOptionWords()
{
    if (RomSize == 0 || RomSize > kCodeAddressCount)
        return;
    const uint32_t last = RomSize - 1;
    // One option word at the very top; outside word form its bytes are swapped, so 0x1234 is
    // stored as 0x3412.
    if (g_CodeOptions.layout != 2) {
        uint32_t w = static_cast<uint32_t>(g_CodeOptions.value) & 0xFFFF;
        if (!WordForm())
            w = ((w & 0xFF) << 8) | (w >> 8);
        SetWord(last, w);
        return;
    }
    if (RomSize < 4)
        return;
    StoreSet(last, g_CodeOptions.value);
    // The fixed sets of the further blocks, four words each, below the option words. They must stay above the
    // user ROM and may not take a word the program wrote.
    const int blocks = ExtraOptionBlocks();
    for (int b = 1; b <= blocks; ++b) {
        const uint32_t down = 4u * static_cast<uint32_t>(b);
        // The first test keeps the subtraction from wrapping. With RomSize 0x1000 and three blocks
        // the lowest word is 0xFF0, so UserRomSize may be 0xFF0 at most.
        if (last < down + 3 || last - down - 3 < UserRomSize) {
            AsmErrorTextStop("The code-option words do not fit above the user ROM !!!");
            return;
        }
        const uint32_t top = last - down;
        for (uint32_t a = top - 3; a <= top; ++a)
            if (WrittenBySource(a) && PositionOf(a).line != 0) {
                StopAt(msg::TestCode_OverWrite, a);
                return;
            }
        StoreSet(top, WordForm() ? g_CodeOptions.fixedHigh[b] : g_CodeOptions.fixedLow[b]);
    }
}

void ChipFinishRomImage()
{
    // The fill goes first, so that it cannot overwrite the option words.
    FillFreeRom();
    ChipStoreOptionWords();
}

void ChipReportSecurityChecksum()
{
    const bool reserved = g_ChipBoundDirectives.rollingCodeReserved != 0;
    const uint32_t reservedWords = g_ChipBoundDirectives.rollingCodeWords;
    // Cleared on every call, even when no sum is shown, so the values are saved first;
    // ReportEpromChecksum reads the flag too and has to run earlier.
    g_ChipBoundDirectives.rollingCodeReserved = 0;
    if (OtpBodySize == 0 || !SecurityEnabled())
        return;
    const uint32_t u = g_ChipRecord.romSize;
    const uint32_t end = std::min(New_Checksum ? UserRomSize : u, kCodeAddressCount);
    uint32_t s = 0;
    // The whole OTP body passes through the byte transform: once per byte value, then by table.
    static const std::array<uint8_t, 256> kSecurityBytes = [] {
        std::array<uint8_t, 256> table{};
        for (unsigned b = 0; b < 256; ++b)
            table[b] = ChipSecurityByte(static_cast<uint8_t>(b));
        return table;
    }();
    auto addBytes = [&s](uint32_t w, bool transform) {
        uint8_t lo = static_cast<uint8_t>(w & 0xFF);
        uint8_t hi = static_cast<uint8_t>(w >> 8);
        if (transform) {
            lo = kSecurityBytes[lo];
            hi = kSecurityBytes[hi];
        }
        s += lo + hi;
    };
    switch (PgmType) {
    case 1:
        // Treats the OTP body as longer than the ROM: words from u - 1 on count as 0, and the
        // ROM's last word is added at the end. Each zero word still adds 8, as the transform turns
        // 0x00 into 0x04.
        for (uint32_t i = 0; i + 1 < OtpBodySize; ++i)
            addBytes(i + 1 >= u ? 0 : Word(i), true);
        addBytes(u >= 1 ? Word(u - 1) : 0, true);
        break;
    case 2:
    case 12:
        // These two types sum the high byte of each word only.
        for (uint32_t a = 0; a < end; ++a)
            s += Word(a) >> 8;
        break;
    default:
        if ((PgmType >= 3 && PgmType <= 11) || (PgmType >= 13 && PgmType <= 15)) {
            // Only the words at odd addresses count, with both bytes. With the new code options,
            // those between the user ROM and the last four words are taken out again.
            for (uint32_t a = 1; a < end; a += 2)
                addBytes(Word(a), false);
            if (NEW_CODEOPTION && end >= 4)
                for (uint32_t a = UserRomSize + 1; a < end - 4; a += 2)
                    s -= (Word(a) & 0xFF) + (Word(a) >> 8);
        }
        break;
    }
    // Half of what the EPROM sum takes off per word, in line with sums that add one byte per word
    // or both bytes of every second word.
    if (reserved)
        s -= 255 * reservedWords;
    if (s != 0)
        AsmOutputPrintf("Security Check Sum is %04X.", s & 0xFFFF);
    else
        AsmOutputPrintf("Unknown OTP Type.");
}

// ---- the pass -------------------------------------------------------------------------------------------------------

void ChipPostAssemblyPass()
{
    // Comes first because it takes the size snapshot that the fill uses later.
    if (!ChipCheckReservedAreas())
        return;
    ChipComputeOptionWord();
    if (!g_Report.asmOutputValid)
        return;

    bool format2Finished = false;
    uint32_t k = 0;
    if (g_ChipPostAssembly.epmBuild == 1) {
        // The routine takes words 0-5 for its own jump; the program's reset jump, which the routine ends with,
        // is checked before it moves.
        if (!ChipCheckResetJump() || !EpmStartup())
            return;
    } else if (!g_CurrentChip.testCodeName.empty()) {
        if (!MergeTestCode())
            return;
    } else {
        ChipFinishRomImage();
        if (!g_Report.asmOutputValid)
            return;
        if (AsmFormat == 1 && RomSize >= 1 && RomSize <= kCodeAddressCount) {
            MarkNoLine(RomSize - 1);
        } else if (AsmFormat == 2 && RomSize >= 16 && RomSize <= kCodeAddressCount) {
            k = FinishFormat2();
            format2Finished = true;
        }
    }
    // Outside the emulator build the jump is checked on the completed image, after the fill or the
    // test code.
    if (g_ChipPostAssembly.epmBuild != 1 && !ChipCheckResetJump())
        return;
    // Sets g_ChipRecord.romSize to RomSize, which the security sum then uses as its ROM size.
    ReportEpromChecksum(format2Finished, k);
    ChipReportSecurityChecksum();
}
