/*
 * Records the places where a still unknown value is used, then patches, moves or reports them. A
 * hook leaves the kind in g_Tok.refMode, and SetHere combines it with the current address, listing
 * index, line and file. The chain-walk callbacks take one record at a time and get their other
 * input from globals such as g_Patch, g_Tok.curSymbol and g_FixupLineEdit, which must be set
 * before the walk.
 */
#include "asm/base/fixup_records.h"

#include <string>

#include "asm/base/asm_globals.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/report_hold.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"

FixupLineEdit g_FixupLineEdit;

namespace {
// With kNoListIndex in the record, AsmFixupRefreshListing later leaves the listing alone.
uint32_t CurrentListIndex()
{
    return g_Listing.state == 2 ? g_Listing.recordCount : kNoListIndex;
}
}  // namespace

// ---- recording ------------------------------------------------------------------------------------------------

void FixupRecord::SetHere()
{
    // The pair keeps its own address and listing record, so the location counter is not used here.
    // The kind held in g_Tok.refMode is overwritten.
    if (g_Emit.dbPair.mode && g_DataBlockOpen) {
        // A paired DB: the byte belongs to the word of the pair, low or high half.
        g_Tok.refMode = g_Emit.dbPair.index == 0 ? 135 : 136;
        address = static_cast<int32_t>(g_Emit.dbPair.address);
        SetKindWord(g_Tok.refMode, g_Listing.state == 2 ? g_Emit.dbPair.record : kNoListIndex);
        line = static_cast<int32_t>(g_Reader.curLine);
        file = static_cast<uint16_t>(g_Reader.curFile);
        return;
    }
    SetHereKind(g_Tok.refMode);
}

void FixupRecord::SetHereKind(int kind)
{
    address = static_cast<int32_t>(g_Emit.locationCounter);
    SetKindWord(kind, CurrentListIndex());
    line = static_cast<int32_t>(g_Reader.curLine);
    file = static_cast<uint16_t>(g_Reader.curFile);
}

void AsmFixupKindHook(int kind)
{
    g_Tok.refMode = kind;
}

bool AsmRepointLastReference(SymbolRecord* symbol)
{
    FixupRecord* last = AsmLastReferenceSlot(symbol);
    if (!last)
        return false;
    // Line and file stay as recorded, so a later error still points at the original use.
    last->address = static_cast<int32_t>(g_Emit.locationCounter);
    last->SetKindWord(last->Kind(), CurrentListIndex());
    return true;
}

// ---- chain-walk callbacks ---------------------------------------------------------------------------------------

void AsmStoreValueWord(FixupRecord& record)
{
    if (record.address < 0 || static_cast<uint32_t>(record.address) >= kCodeAddressCount)
        return;
    *ImgGetCodeWordPtr(static_cast<uint32_t>(record.address)) = static_cast<uint16_t>(g_Patch.value);
    AsmFixupRefreshListing(record, 1);
}

void AsmCopyReferenceToCurrentSymbol(FixupRecord& record)
{
    if (g_Tok.curSymbol)
        g_Tok.curSymbol->AddReferenceRecord(record);
}

void AsmShiftFixupLine(FixupRecord& record)
{
    if (record.file != g_FixupLineEdit.file || record.line < g_FixupLineEdit.firstLine)
        return;
    record.line += g_FixupLineEdit.delta;
}

void AsmRemapFixupLine(FixupRecord& record)
{
    if (record.file != g_FixupLineEdit.file || record.line < 0)
        return;
    // The map covers the lines below its size; both the delta and the vector bound it.
    const int64_t size = g_FixupLineEdit.delta < 0 ? 0 : g_FixupLineEdit.delta;
    const int64_t line = record.line;
    if (line >= size || static_cast<size_t>(line) >= g_FixupLineEdit.map.size())
        return;
    const int32_t entry = g_FixupLineEdit.map[static_cast<size_t>(line)];
    record.line = (entry == 0 && line != 0) ? -2 : entry;
}

// ---- application ----------------------------------------------------------------------------------------------

void AsmReportLinkFixupError(int id)
{
    const std::string text = AsmMessageText(id);
    // AsmCallFixupApply clears this flag before an apply routine and reads it afterwards to set
    // g_Patch.failed.
    g_Report.errorSeen = 1;
    AsmOutputLine(nullptr, 0, text, kSeverityError);
    AsmWriteErrFileText(text + "\n");
    g_Report.asmOutputValid = 0;
}

void AsmFixupError(int id, const FixupRecord& record)
{
    if (g_FixupLinking) {
        AsmReportLinkFixupError(id);
        return;
    }
    AsmErrorAt(id, ReportPosition{static_cast<uint32_t>(record.line), static_cast<uint32_t>(record.file)});
}

void AsmFixupRefreshListing(const FixupRecord& record, int words)
{
    if (!g_AsmRequest.listing || g_FixupLinking || record.ListIndex() == kNoListIndex || !g_ListRecords ||
        record.address < 0)
        return;
    // The code is read back from the image, so the words must be stored before this call. For two
    // words at address 0x100 with index 7, records 7 and 8 receive words 0x100 and 0x101.
    for (int i = 0; i < words; ++i) {
        const uint32_t index = record.ListIndex() + static_cast<uint32_t>(i);
        const uint32_t address = static_cast<uint32_t>(record.address) + static_cast<uint32_t>(i);
        if (index >= kListRecordCount || address >= kCodeAddressCount)
            return;
        g_ListRecords[index].code = static_cast<uint16_t>(ImgGetCodeWord(address));
    }
}
