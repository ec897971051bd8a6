/*
 * Writes code and data words into the program image at the location counter, keeping the source
 * records, the pending operand tag and the size marks in step with it. A code word is tested
 * against the open segment, then the code range, then earlier content; a data word clears the code
 * flag and may first be merged with the byte before it. After the first range overflow words are
 * no longer stored, but the counter still advances so that later addresses keep their distance.
 * The build reset and the start of a target clear different flags, and both are needed.
 */
#include "asm/emit.h"

#include <algorithm>

#include "asm/asm_globals.h"
#include "asm/listing.h"
#include "asm/messages.h"
#include "asm/report.h"
#include "asm/segment_directives.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"

namespace {

constexpr uint32_t kIpBoundary = 0x4000;

// The image holds 0x10000 words: a chip description that claims more never makes the emitter write past it.
uint32_t CodeLimit()
{
    return std::min(g_ChipRecord.codeSize, kCodeAddressCount);
}

// The voice range [RomSize, @ROM_SIZE), kept inside the image as well.
bool InVoiceRange(uint32_t address)
{
    return address >= ChipAttributes::RomSize && address < g_ChipRecord.romSize && address < kCodeAddressCount;
}

// Advances the location counter past a word that is not stored and raises the marks with it.
void AdvanceOnly()
{
    // Both marks are one past the last word, hence the increment first; the code mark moves only
    // for instruction words.
    ++g_LocationCounter;
    if (g_EmitCodeFlag)
        g_HighestEmitted = std::max(g_HighestEmitted, g_LocationCounter);
    g_UsedSize = std::max(g_UsedSize, g_LocationCounter);
}

void StorePendingTag(uint32_t address)
{
    g_WordTags[address] = g_OperandHighPart;
    // 0xFFFF means no tag is pending; resetting it keeps the tag from reaching the next word as
    // well.
    g_OperandHighPart = 0xFFFF;
}

// The overwrite rule: once per build (ORG clears the flag), unless the setting is "Enable" (0).
void CheckOverwrite(bool occupied, int id)
{
    // Code and data share this flag, so a reported code overwrite also silences a later data
    // overwrite. The word is stored either way.
    if (!occupied || g_EmitOverwriteReported || g_CfgCodeOverWrite == 0)
        return;
    g_EmitOverwriteReported = 1;
    AsmError(id);
}

bool HoldsSourceLine(const AddressSourceRecord* record)
{
    return record->line != 0 && !record->IsSpecialLine();
}

void OverRange(int id)
{
    // The counter moves before either exit, so the refused word still takes up its address. Only
    // the first overflow gives a message; later ones just abandon the statement.
    AdvanceOnly();
    if (g_EmitOverflowReported) {
        AsmAbortStatement();
        return;
    }
    g_EmitOverflowReported = 1;
    AsmErrorSkipLine(id);
}

}  // namespace

void AsmOverCodeRange()
{
    OverRange(msg::Over_Code);
}

void AsmOverVoiceRange()
{
    OverRange(msg::Over_Voice);
}

void AsmEmitCodeWord(uint32_t value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    g_EmitWord = word;
    g_OperandFieldValue = word;
    switch (g_SegmentKind) {
    case kSegData:
        AsmErrorTextStop("At .DATA area, only DS can be accessed !!!");
        return;
    case kSegConst:
        AsmErrorTextStop("At .CONST area, only DS can be accessed !!!");
        return;
    case kSegRom:
        AsmErrorTextStop("At .ROM area, only DW can be accessed !!!");
        return;
    default:
        break;
    }
    // Once output is invalid or a range has overflowed, words are only counted, neither listed nor
    // stored.
    if (!g_Report.asmOutputValid || g_EmitOverflowReported) {
        AdvanceOnly();
        return;
    }
    if (g_ListState == 2) {
        g_LocationMark = g_LocationCounter;
        if (AsmListAddRecord(static_cast<int32_t>(g_LocationCounter), g_SegmentKind, word))
            ++g_LocationMark;
    }
    const uint32_t address = g_LocationCounter;
    if (address < CodeLimit()) {
        StorePendingTag(address);
        AddressSourceRecord* record = ImgGetSourceRecord(address);
        // This must come before the record is set below, or the word would find its own record and
        // count as an overwrite.
        CheckOverwrite(!ImgRecordIsEmpty(record), msg::Code_OverWrite);
        if (g_EmitCodeFlag) {
            record->Set(g_CurFile, g_CurLine);
            record->state = g_CurPosState;
            record->scope = 0;
            g_HighestEmitted = std::max(g_HighestEmitted, address + 1);
            // Warns when code runs on from one 0x4000-word page into the next, for example from
            // 0x3FFF to 0x4000. If the word before holds no source line, the page was entered
            // afresh and nothing is said.
            if (ChipAttributes::LongRomSize == 0 && address != 0 && address % kIpBoundary == 0 &&
                HoldsSourceLine(ImgGetSourceRecord(address - 1)))
                AsmWarning(msg::Over_IP_Bound);
        } else {
            record->Set(g_CurFile, g_CurLine);
            record->state = 1;
            record->scope = 0;
        }
    } else if (g_EmitCodeFlag) {
        // An instruction is refused here even at an address of the voice range, which takes only
        // words emitted with the code flag clear.
        AsmOverCodeRange();
        return;
    } else if (!InVoiceRange(address)) {
        AsmOverVoiceRange();
        return;
    }
    *ImgGetCodeWordPtr(address) = word;
    ++g_LocationCounter;
    g_UsedSize = std::max(g_UsedSize, g_LocationCounter);
}

void AsmEmitDataWord(uint32_t value)
{
    g_EmitCodeFlag = 0;
    uint16_t word;
    // The second byte of a pair goes into the high half of the word emitted last: 0x34 followed by
    // 0x12 becomes 0x1234.
    if (g_DataBlockOpen && g_DbPair.merge) {
        word = static_cast<uint16_t>(g_EmitWord | ((value & 0xFF) << 8));
        g_DbPair.index = 0;
    } else {
        word = static_cast<uint16_t>(value);
    }
    g_EmitWord = word;
    if (g_EmitOverflowReported) {
        AdvanceOnly();
        return;
    }
    if (g_Report.asmOutputValid && g_ListState == 2)
        AsmListAppendRecord(word);
    // The pair's word is rewritten at the address of its first byte.
    if (g_DbPair.merge && g_DbPair.mode && g_LocationCounter > 0) {
        // Stepping back reuses the first byte's address, and clearing its record keeps the rewrite
        // from being reported as an overwrite.
        --g_LocationCounter;
        ImgGetSourceRecord(g_LocationCounter)->Clear();
    }
    const uint32_t address = g_LocationCounter;
    if (address < kCodeAddressCount)
        ImgMarkPageUsed(address);
    if (address >= CodeLimit()) {
        if (!InVoiceRange(address)) {
            AsmOverVoiceRange();
            return;
        }
        // Outside the code range no source record is consulted; a nonzero word marks the place as
        // occupied.
        CheckOverwrite(*ImgGetCodeWordPtr(address) != 0, msg::Data_OverWrite);
    } else {
        StorePendingTag(address);
        AddressSourceRecord* record = ImgGetSourceRecord(address);
        CheckOverwrite(!ImgRecordIsEmpty(record), msg::Data_OverWrite);
        ImgMarkRecordAssembled(record);
    }
    *ImgGetCodeWordPtr(address) = word;
    ++g_LocationCounter;
    if (g_DataBlockOpen)
        g_DbPair.merge = 0;
    g_UsedSize = std::max(g_UsedSize, g_LocationCounter);
}

void AsmResetEmitter()
{
    // The overflow flags are not among these; they are cleared for each target below.
    g_EmitOverwriteReported = 0;
    g_EmitCodeFlag = 0;
    g_CurPosState = 3;
    g_OperandHighPart = 0xFFFF;
    g_OperandFieldValue = 0;
    g_EmitWord = 0;
    g_HighestEmitted = 0;
    g_UsedSize = 0;
    g_ListState = 0;
    g_ListRecordCount = 0;
    g_LocationMark = 0;
    g_DbPair = DbPairState{};
}

void AsmEmitBeginTarget()
{
    // While this flag stays set both emit routines only advance the counter, so a new target would
    // store nothing without this.
    g_EmitOverflowReported = 0;
    g_ListOverflowReported = 0;
}
