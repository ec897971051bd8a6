// Pending references: how a use of a symbol whose value is not known yet is recorded at the current location,
// and the protocol every apply routine follows when the value becomes known: add the value into the word, report
// a failure at the position of the use (or, while a module file is linked, without one), and copy the patched
// word into its listing record so that the listing shows the final code.
//
// The record itself, the registry of fixup kinds and the recording of a symbol's reference with its '$' suffix
// are in fixup_registry.h; the chains that keep the records are in string_pool.h.
#pragma once

#include <cstdint>
#include <vector>

#include "asm/base/fixup_registry.h"

struct SymbolRecord;

// ---- recording ------------------------------------------------------------------------------------------------
// The pre-evaluation hook of the kinds that need nothing else: a pending symbol of the operand that follows
// records a fixup of this kind.
void AsmFixupKindHook(int kind);
// Moves the last reference of the symbol to the current location counter and listing index; its kind stays.
// Returns false when the symbol has no reference.
bool AsmRepointLastReference(SymbolRecord* symbol);

// ---- chain-walk callbacks ---------------------------------------------------------------------------------------
// Stores the low 16 bits of g_Patch.value as the whole word at the record's address and refreshes the listing.
void AsmStoreValueWord(FixupRecord& record);
// Appends a copy of the record to the chain of g_Tok.curSymbol.
void AsmCopyReferenceToCurrentSymbol(FixupRecord& record);

// What a source edit did to the lines of one file, for the line callbacks below.
struct FixupLineEdit {
    uint32_t file = 0;        // the edited file's index
    int32_t firstLine = 0;    // the first edited line
    int32_t delta = 0;        // lines added (negative: removed); for a remap, the size of the line map
    std::vector<int32_t> map; // old line -> new line (0: the line is gone)
};
extern FixupLineEdit g_FixupLineEdit;
// The record's line, when its file is the edited one: moved by the delta when at or after the first edited line.
void AsmShiftFixupLine(FixupRecord& record);
// The record's line, when its file is the edited one and the line lies inside the map: replaced by its map entry,
// or by -2 when the entry is 0 and the line is not 0.
void AsmRemapFixupLine(FixupRecord& record);

// ---- application ----------------------------------------------------------------------------------------------
// Reports an apply error: at the record's own line and file, or while a module file is linked (g_FixupLinking)
// through AsmReportLinkFixupError. The assembly goes on; the output becomes invalid.
void AsmFixupError(int id, const FixupRecord& record);
// The message text alone, as an error line of the Build pane and, when the message file is open, a line of it.
void AsmReportLinkFixupError(int id);
// Copies `words` patched words, from the record's address on, into the listing records from the record's
// listing index on: only when the build lists, no module file is being linked and the record has an index.
void AsmFixupRefreshListing(const FixupRecord& record, int words = 1);
