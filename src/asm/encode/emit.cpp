/*
 * Stores code and data words in the program image at the location counter and keeps the source
 * records, the listing and the size marks in step with it. Code and data words take separate paths
 * but share g_Emit, whose codeFlag tells which kind is being placed. After a range overflow the
 * emitters only advance the counter, until AsmEmitBeginTarget clears the flag. AsmResetEmitter
 * puts the rest of the state back to its starting values.
 */
#include "asm/encode/emit.h"

#include <algorithm>

#include "asm/base/asm_globals.h"
#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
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
    ++g_Emit.locationCounter;
    if (g_Emit.codeFlag)
        g_Emit.highestEmitted = std::max(g_Emit.highestEmitted, g_Emit.locationCounter);
    g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, g_Emit.locationCounter);
}

// The tag belongs to one word only; resetting it to 0xFFFF keeps the next word from inheriting it.
void StorePendingTag(uint32_t address)
{
    g_WordTags[address] = g_Emit.operandHighPart;
    g_Emit.operandHighPart = 0xFFFF;
}

// The overwrite rule: once per build (ORG clears the flag), unless the setting is "Enable" (0).
void CheckOverwrite(bool occupied, int id)
{
    if (!occupied || g_Emit.overwriteReported || g_Cfg.codeOverWrite == 0)
        return;
    // Set before the report, so later overwrites in the same build stay silent. The new word is
    // stored in either case.
    g_Emit.overwriteReported = 1;
    AsmError(id);
}

bool HoldsSourceLine(const AddressSourceRecord* record)
{
    return record->line != 0 && !record->IsSpecialLine();
}

// The counter advances even for a word that does not fit, so following addresses and the used size
// still count it. The first overflow is reported, and further ones just end the statement.
void OverRange(int id)
{
    AdvanceOnly();
    if (g_Emit.overflowReported) {
        AsmAbortStatement();
        return;
    }
    g_Emit.overflowReported = 1;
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
    g_Emit.word = word;
    g_Emit.operandFieldValue = word;
    // A word refused because of its segment leaves the location counter where it was, unlike one
    // that is dropped below.
    switch (g_Emit.segmentKind) {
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
    // With invalid output or after an overflow nothing is stored, but the word still takes up its
    // address, so later labels do not shift.
    if (!g_Report.asmOutputValid || g_Emit.overflowReported) {
        AdvanceOnly();
        return;
    }
    if (g_Listing.state == 2) {
        g_Emit.locationMark = g_Emit.locationCounter;
        if (AsmListAddRecord(static_cast<int32_t>(g_Emit.locationCounter), g_Emit.segmentKind, word))
            ++g_Emit.locationMark;
    }
    const uint32_t address = g_Emit.locationCounter;
    if (address < CodeLimit()) {
        StorePendingTag(address);
        AddressSourceRecord* record = ImgGetSourceRecord(address);
        // Has to come before the record is set, because a filled record is what marks the address
        // as occupied.
        CheckOverwrite(!ImgRecordIsEmpty(record), msg::Code_OverWrite);
        if (g_Emit.codeFlag) {
            record->Set(g_Reader.curFile, g_Reader.curLine);
            record->state = g_Emit.curPosState;
            record->scope = 0;
            g_Emit.highestEmitted = std::max(g_Emit.highestEmitted, address + 1);
            // Warns when code runs across a multiple of 0x4000, that is, when a word goes to
            // 0x4000 while 0x3FFF already holds a source line. Address 0 has no predecessor and is
            // left out.
            if (ChipAttributes::LongRomSize == 0 && address != 0 && address % kIpBoundary == 0 &&
                HoldsSourceLine(ImgGetSourceRecord(address - 1)))
                AsmWarning(msg::Over_IP_Bound);
        } else {
            record->Set(g_Reader.curFile, g_Reader.curLine);
            record->state = 1;
            record->scope = 0;
        }
    } else if (g_Emit.codeFlag) {
        AsmOverCodeRange();
        return;
    } else if (!InVoiceRange(address)) {
        AsmOverVoiceRange();
        return;
    }
    *ImgGetCodeWordPtr(address) = word;
    ++g_Emit.locationCounter;
    g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, g_Emit.locationCounter);
}

void AsmEmitDataWord(uint32_t value)
{
    g_Emit.codeFlag = 0;
    uint16_t word;
    if (g_DataBlockOpen && g_Emit.dbPair.merge) {
        // The first byte is still in g_Emit.word and the second goes into the high half: 0x12
        // followed by 0x34 gives 0x3412.
        word = static_cast<uint16_t>(g_Emit.word | ((value & 0xFF) << 8));
        g_Emit.dbPair.index = 0;
    } else {
        word = static_cast<uint16_t>(value);
    }
    // Kept for the next call, which may merge a second byte into it.
    g_Emit.word = word;
    if (g_Emit.overflowReported) {
        AdvanceOnly();
        return;
    }
    if (g_Report.asmOutputValid && g_Listing.state == 2)
        AsmListAppendRecord(word);
    // The pair's word is rewritten at the address of its first byte.
    if (g_Emit.dbPair.merge && g_Emit.dbPair.mode && g_Emit.locationCounter > 0) {
        // The record of the first byte is cleared, or the check below would take the pair's own
        // word for an overwrite.
        --g_Emit.locationCounter;
        ImgGetSourceRecord(g_Emit.locationCounter)->Clear();
    }
    const uint32_t address = g_Emit.locationCounter;
    if (address < kCodeAddressCount)
        ImgMarkPageUsed(address);
    if (address >= CodeLimit()) {
        if (!InVoiceRange(address)) {
            AsmOverVoiceRange();
            return;
        }
        // Outside the code range the source records are not consulted, so a word counts as
        // occupied when it is not 0; a stored 0 goes unnoticed.
        CheckOverwrite(*ImgGetCodeWordPtr(address) != 0, msg::Data_OverWrite);
    } else {
        StorePendingTag(address);
        AddressSourceRecord* record = ImgGetSourceRecord(address);
        CheckOverwrite(!ImgRecordIsEmpty(record), msg::Data_OverWrite);
        ImgMarkRecordAssembled(record);
    }
    *ImgGetCodeWordPtr(address) = word;
    ++g_Emit.locationCounter;
    if (g_DataBlockOpen)
        g_Emit.dbPair.merge = 0;
    g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, g_Emit.locationCounter);
}

// Leaves the location counter and the overflow flags alone; the flags are cleared by
// AsmEmitBeginTarget.
void AsmResetEmitter()
{
    g_Emit.overwriteReported = 0;
    g_Emit.codeFlag = 0;
    g_Emit.curPosState = 3;
    g_Emit.operandHighPart = 0xFFFF;
    g_Emit.operandFieldValue = 0;
    g_Emit.word = 0;
    g_Emit.highestEmitted = 0;
    g_ChipPostAssembly.usedSize = 0;
    g_Listing.state = 0;
    g_Listing.recordCount = 0;
    g_Emit.locationMark = 0;
    g_Emit.dbPair = DbPairState{};
}

void AsmEmitBeginTarget()
{
    // Lets the emitters store words again after an overflow and allows the next overflow to be
    // reported.
    g_Emit.overflowReported = 0;
    g_Emit.listOverflowReported = 0;
}
