// The writer of the chosen code options back into the source: after the option step (and the Code Option dialog)
// the `.Code_Option` items whose values changed are rewritten in place, and the options the source left open are
// added as new items, framed by the two marker lines "//{{QUELT_CODE_OPTION" and "//}}QUELT_CODE_OPTION".
//
// The writer plans its changes as line edits of source files; the source-edit service applies them (the editor
// through its documents, or, without one, straight to the file, saved through a temporary file and a rename so
// that a failed save never loses the source).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One change to a source file. Mode 0 inserts `text` as a new line before the 1-based line (the line after the
// last one: at the end); mode 1 replaces the text of the line (its line end stays).
struct SourceLineEdit {
    uint32_t line = 0;
    int mode = 0;
    std::string text;
};

// The edits of one file, applied in order: every insertion goes to the line after the anchor, so a later
// insertion stands above an earlier one.
struct SourceEditBatch {
    std::string path;
    std::vector<SourceLineEdit> edits;
};

// What the writer did to the sources of the running assembly, for the build driver.
struct OptionBlockWrite {
    // Lines were inserted into a source: every line the assembly recorded below them (messages, the line table,
    // labels, breakpoint lines) is off, so the build driver throws the assembly away and makes it once more (set
    // by the writer, cleared by the driver).
    int linesInserted = 0;
    // This assembly repeats one whose code-option step wrote the user's choice into the source: the choice now
    // stands in the source, so the step neither shows the dialog nor writes again (set by the driver).
    int choiceWritten = 0;
};
extern OptionBlockWrite g_OptionBlockWrite;

// The item line of a real row or a virtual option (R + index) with its current value.
std::string ChipCodeOptionItemLine(int row);

// The edits that write the choice back. open: the option bits the source left open; changed: the bits whose
// value differs from the source's. Returns 0 when nothing is to be written, 1 with the batches (in file order),
// -1 when the source's position is unknown (no anchor to write at).
int ChipPlanCodeOptionBlock(uint64_t open, uint64_t changed, std::vector<SourceEditBatch>& batches);

// Plans and applies the edits: 1 when the source was changed, 0 when nothing was to be written, -1 when the
// source could not be rewritten (the failure has been reported; the source is as it was).
int ChipWriteCodeOptionBlock(uint64_t open, uint64_t changed);

// The file's text with the edits applied: untouched lines keep their bytes; an inserted line ends as the file's
// first line does (LF when the file has no line end yet, as a new file); a replaced line keeps its own line end.
std::string ChipApplyLineEdits(const std::string& text, const std::vector<SourceLineEdit>& edits);

// Applies a batch straight to its file (read whole, edited, saved through a temporary file and a rename). A
// protected source (.SCR) is never rewritten as plain text. False with the reason in `error` on failure; the
// file is then unchanged.
bool ChipApplySourceEdits(const SourceEditBatch& batch, std::string* error);
