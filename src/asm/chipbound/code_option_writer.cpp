#include "asm/chipbound/code_option_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/chipbound/code_options.h"
#include "chip/chip_record.h"
#include "platform/memory_pages.h"
#include "platform/message_box.h"
#include "platform/paths.h"

OptionBlockWrite g_OptionBlockWrite;

namespace {

constexpr const char* kBlockStart = "//{{QUELT_CODE_OPTION";
constexpr const char* kBlockEnd = "//}}QUELT_CODE_OPTION";

// Entry k of an auxiliary list (help texts or display names), or null.
const std::string* AuxEntry(uint8_t list, uint32_t k)
{
    if (list == kNoOptionList || list >= g_CodeOptions.tables.auxCount)
        return nullptr;
    const OptionNameList& entries = g_CodeOptions.tables.auxLists[list];
    return k < entries.size() ? &entries[k] : nullptr;
}

bool DisplayListApplies(int row)
{
    return row < kOptionIndexSize && AuxEntry(g_CodeOptions.tables.displayIndex[row], 0) != nullptr;
}

struct Item {
    ChipStatementPosition at;
    int row;
};

// A row's item stands in the source when the row has a recorded position.
bool HasItem(int row)
{
    return row < kOptionIndexSize && g_CodeOptions.tables.positions[row].line != 0;
}

const std::string* SourcePath(uint32_t file)
{
    return file < g_AsmSourceFiles.size() ? &g_AsmSourceFiles[file] : nullptr;
}

// Adds an edit to the batch of its file (a new batch when the file differs from the last one's).
void AddEdit(std::vector<SourceEditBatch>& batches, const std::string& path, SourceLineEdit edit)
{
    if (batches.empty() || batches.back().path != path)
        batches.push_back(SourceEditBatch{path, {}});
    batches.back().edits.push_back(std::move(edit));
}

}  // namespace

std::string ChipCodeOptionItemLine(int row)
{
    const OptionNameList* list = ChipOptionList(row);
    if (!list || list->empty())
        return {};
    const std::string& name = (*list)[0];
    const uint32_t value = ChipOptionRowValue(row);
    char buffer[64];

    std::string text;
    if (DisplayListApplies(row)) {
        const uint8_t display = g_CodeOptions.tables.displayIndex[row];
        const std::string* shown = AuxEntry(display, value + 1);
        std::snprintf(buffer, sizeof buffer, "#%u     ; ", value);
        text = buffer + *AuxEntry(display, 0) + " = " + (shown ? *shown : std::string());
    } else if (value + 1 < list->size() && !(*list)[value + 1].empty()) {
        text = (*list)[value + 1];
    } else {
        std::snprintf(buffer, sizeof buffer, "#%u", value);
        text = buffer;
    }

    const std::string* help =
        row < kOptionIndexSize ? AuxEntry(g_CodeOptions.tables.helpIndex[row], value + 1) : nullptr;
    if (help && !help->empty()) {
        // Each line end of the help text (CR LF, LF or CR) becomes one blank.
        std::string flat;
        for (size_t i = 0; i < help->size(); ++i) {
            const char c = (*help)[i];
            if (c == '\r' && i + 1 < help->size() && (*help)[i + 1] == '\n')
                continue;
            flat += (c == '\r' || c == '\n') ? ' ' : c;
        }
        text += (text.size() < 8 ? "\t\t; " : "\t; ") + flat;
    }
    return std::string("\t.Code_Option\t") + name + (name.size() < 8 ? "\t\t" : "\t") + text;
}

int ChipPlanCodeOptionBlock(uint64_t open, uint64_t changed, std::vector<SourceEditBatch>& batches)
{
    batches.clear();
    const int rows = ChipOptionRowCount();
    changed &= g_CodeOptions.defined;
    open &= ~(g_CodeOptions.tables.ruleForcedBits | g_CodeOptions.tables.ruleHiddenBits);
    const uint32_t ruledVirtual = g_CodeOptions.tables.ruleForcedVirtual | g_CodeOptions.tables.ruleHiddenVirtual;
    uint32_t changedVirtual = 0;
    uint32_t newVirtual = 0;
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i) {
        const uint32_t bit = 1u << i;
        if (g_CodeOptions.tables.virtualDefined & bit) {
            if (g_CodeOptions.tables.virtualValue[i] != g_CodeOptions.tables.virtualSourceValue[i])
                changedVirtual |= bit;
        } else if (!(ruledVirtual & bit)) {
            newVirtual |= bit;
        }
    }
    if (!changed && !open && !changedVirtual && !newVirtual)
        return 0;

    // The items the source holds, in source order.
    std::vector<Item> items;
    for (int row = 0; row < rows; ++row)
        if (!g_CodeOptions.tables.names[row].empty() && HasItem(row))
            items.push_back(Item{g_CodeOptions.tables.positions[row], row});
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i)
        if ((g_CodeOptions.tables.virtualDefined & (1u << i)) && HasItem(rows + i))
            items.push_back(Item{g_CodeOptions.tables.positions[rows + i], rows + i});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.at.file != b.at.file ? a.at.file < b.at.file : a.at.line < b.at.line;
    });

    ChipStatementPosition anchor;
    const bool hasStartMarker = g_Tok.codeOptionBlock.startLine != 0;
    bool writeStart = false;
    bool writeEnd = g_Tok.codeOptionBlock.endLine == 0;
    if (items.empty()) {
        if (hasStartMarker)
            anchor = ChipStatementPosition{g_Tok.codeOptionBlock.startLine, g_Tok.codeOptionBlock.startFile};
        else
            anchor = g_CurrentChip.statementPos;
        writeStart = !hasStartMarker;
        writeEnd = writeEnd || !hasStartMarker;
    } else {
        for (const Item& item : items) {
            const std::string* path = SourcePath(item.at.file);
            if (!path)
                continue;
            bool rewrite = DisplayListApplies(item.row);
            if (item.row < rows)
                rewrite = rewrite || (ChipOptionFieldMask(item.row) & changed) != 0;
            else
                rewrite = rewrite || (changedVirtual & (1u << (item.row - rows))) != 0;
            if (rewrite)
                AddEdit(batches, *path, SourceLineEdit{item.at.line, 1, ChipCodeOptionItemLine(item.row)});
        }
        anchor = items.back().at;
    }
    const std::string* anchorPath = SourcePath(anchor.file);
    if (anchor.line == 0 || !anchorPath)
        return -1;

    // Every insertion goes to the line after the anchor, so the block reads top to bottom: start marker, new
    // virtual options, open options from the highest row down, end marker.
    const uint32_t at = anchor.line + 1;
    if (writeEnd)
        AddEdit(batches, *anchorPath, SourceLineEdit{at, 0, kBlockEnd});
    for (int row = 0; row < rows && open; ++row) {
        if (g_CodeOptions.tables.names[row].empty())
            continue;
        const uint64_t mask = ChipOptionFieldMask(row);
        if (!(open & mask))
            continue;
        AddEdit(batches, *anchorPath, SourceLineEdit{at, 0, ChipCodeOptionItemLine(row)});
        open &= ~mask;
    }
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i)
        if (newVirtual & (1u << i))
            AddEdit(batches, *anchorPath, SourceLineEdit{at, 0, ChipCodeOptionItemLine(rows + i)});
    if (writeStart)
        AddEdit(batches, *anchorPath, SourceLineEdit{at, 0, kBlockStart});
    return 1;
}

namespace {

// The edited file as a short list of pieces in file order: runs of the file's own lines, inserted lines and
// replaced lines. A source holds a million lines and the writer makes a handful of edits, so an edit looks for its
// line among the pieces, never among the lines, and the text is put together in one pass at the end.
struct LinePiece {
    enum Kind { kRun, kInserted, kReplaced } kind;
    uint32_t first = 0;  // kRun: the file's lines [first, last); kReplaced: the file's line `first`
    uint32_t last = 0;
    const std::string* text = nullptr;  // kInserted, kReplaced: the new text of the line
    uint32_t Lines() const { return kind == kRun ? last - first : 1; }
};

// Splits the piece at `at` so that the line `offset` lines into it begins a piece: the index of that piece.
size_t SplitPieceAt(std::vector<LinePiece>& pieces, size_t at, uint32_t offset)
{
    if (offset == 0)
        return at;
    LinePiece tail = pieces[at];
    tail.first += offset;
    pieces[at].last = tail.first;
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at) + 1, tail);
    return at + 1;
}

// The piece that holds line `index` (0-based) and the line's offset in it; pieces.size() past the end.
size_t FindPiece(const std::vector<LinePiece>& pieces, size_t index, uint32_t& offset)
{
    size_t at = 0;
    for (; at < pieces.size(); ++at) {
        const uint32_t lines = pieces[at].Lines();
        if (index < lines)
            break;
        index -= lines;
    }
    offset = static_cast<uint32_t>(index);
    return at;
}

}  // namespace

std::string ChipApplyLineEdits(const std::string& text, const std::vector<SourceLineEdit>& edits)
{
    // The file's lines: each ends after its '\n'; a last line without one ends at the end of the text.
    const size_t fileLines =
        static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
    std::vector<LinePiece> pieces;
    if (fileLines != 0)
        pieces.push_back(LinePiece{LinePiece::kRun, 0, static_cast<uint32_t>(fileLines)});
    size_t lineCount = fileLines;
    // Inserted lines end as the file's lines do (its first line end tells which), so that a file never gets mixed
    // line ends; a file without any gets LF, as a new file does. A line inserted after a last line without a line
    // end gives that line one first.
    const size_t firstEnd = text.find('\n');
    const bool crLfFile = firstEnd != std::string::npos && firstEnd != 0 && text[firstEnd - 1] == '\r';
    const char* const eol = crLfFile ? "\r\n" : "\n";
    bool closeLastLine = false;

    for (const SourceLineEdit& edit : edits) {
        if (edit.line == 0)
            continue;
        const size_t index = edit.line - 1;
        if (edit.mode == 1) {
            if (index >= lineCount)
                continue;
            uint32_t offset = 0;
            size_t at = FindPiece(pieces, index, offset);
            if (pieces[at].kind == LinePiece::kRun) {
                at = SplitPieceAt(pieces, at, offset);
                if (pieces[at].Lines() > 1)
                    SplitPieceAt(pieces, at, 1);
                pieces[at].kind = LinePiece::kReplaced;
            }
            pieces[at].text = &edit.text;
            continue;
        }
        if (index >= lineCount) {
            if (!pieces.empty() && pieces.back().kind != LinePiece::kInserted && text.back() != '\n')
                closeLastLine = true;
            pieces.push_back(LinePiece{LinePiece::kInserted, 0, 0, &edit.text});
        } else {
            uint32_t offset = 0;
            size_t at = FindPiece(pieces, index, offset);
            at = SplitPieceAt(pieces, at, offset);
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at),
                          LinePiece{LinePiece::kInserted, 0, 0, &edit.text});
        }
        ++lineCount;
    }

    // One pass over the text: the file's lines come in their order, whole runs copied at once.
    std::string out;
    size_t size = text.size() + 2;  // and a line end for the last line
    for (const SourceLineEdit& edit : edits)
        size += edit.text.size() + 2;
    out.reserve(size);
    if (out.capacity() >= kAppPresentPagesMinimum)
        AppPrefaultPages(out.data(), out.capacity());
    size_t pos = 0;  // the start of the next file line in the text
    auto skipLines = [&text, &pos](uint32_t n) {
        for (; n != 0 && pos < text.size(); --n) {
            const size_t nl = text.find('\n', pos);
            pos = nl == std::string::npos ? text.size() : nl + 1;
        }
    };
    for (const LinePiece& piece : pieces) {
        switch (piece.kind) {
        case LinePiece::kInserted:
            out += *piece.text;
            out += eol;
            break;
        case LinePiece::kRun: {
            const size_t from = pos;
            skipLines(piece.Lines());
            out.append(text, from, pos - from);
            break;
        }
        case LinePiece::kReplaced: {
            // The new text with the line's own end.
            const size_t from = pos;
            skipLines(1);
            out += *piece.text;
            if (pos > from && text[pos - 1] == '\n')
                out += pos - 1 > from && text[pos - 2] == '\r' ? "\r\n" : "\n";
            break;
        }
        }
        if (closeLastLine && pos == text.size() && piece.kind != LinePiece::kInserted) {
            out += eol;
            closeLastLine = false;
        }
    }
    return out;
}

bool ChipApplySourceEdits(const SourceEditBatch& batch, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // A protected source holds scrambled bytes: written as plain text it would be destroyed.
    if (AppPathHasExt(batch.path, {".SCR"}))
        return fail("a protected source is changed only in the editor");
    const std::optional<std::string> text = ReadWholeFile(batch.path);
    if (!text)
        return fail(std::strerror(errno));
    if (!WriteFileAtomic(batch.path, ChipApplyLineEdits(*text, batch.edits)))
        return fail(std::strerror(errno ? errno : EIO));
    return true;
}

int ChipWriteCodeOptionBlock(uint64_t open, uint64_t changed)
{
    std::vector<SourceEditBatch> batches;
    const int plan = ChipPlanCodeOptionBlock(open, changed, batches);
    if (plan == 0)
        return 0;
    if (plan < 0) {
        AppMessageBox("The code options can't be written into the source: the CHIP statement was not found.",
                      kMbOk | kMbIconQuestion);
        return -1;
    }
    for (const SourceEditBatch& batch : batches) {
        std::string error;
        const bool ok = g_CodeOptionServices.editSource ? g_CodeOptionServices.editSource(batch, &error)
                                                        : ChipApplySourceEdits(batch, &error);
        if (!ok) {
            // The editor reports its own failures; a reason given here is shown.
            if (!error.empty())
                AppMessageBox("The code options can't be written into " + batch.path + " (" + error + ").",
                              kMbOk | kMbIconQuestion);
            return -1;
        }
        for (const SourceLineEdit& edit : batch.edits)
            if (edit.mode == 0)
                g_OptionBlockWrite.linesInserted = 1;
    }
    return 1;
}
