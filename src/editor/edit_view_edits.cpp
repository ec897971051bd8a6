// The editing half of the view: the edits on the line list, typing, deleting, the clipboard's texts, undo and
// redo, moves and drops, each writing the undo step that repeats and inverts it.
#include "editor/edit_view_model.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "editor/edit_columns.h"
#include "editor/line_measure.h"

namespace {

// The pieces of a text split at its line ends: CR LF (one break), CR, or LF, as text from other programs comes.
std::vector<std::string_view> SplitAtBreaks(std::string_view text)
{
    // The result has one piece more than the text has breaks, so it is never empty and pieces[0]
    // may be read without a test. "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty piece,
    // and an empty text gives one empty piece. The pieces are views into the given text, which
    // must outlive them.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        pieces.push_back(text.substr(start, i - start));
        // Skips the LF of a CR LF pair. Without this the pair would count as two breaks and put an
        // empty line between the pieces.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

// ---- the edits on the list --------------------------------------------------------------------------------------

void EditViewModel::Rescan(int line, int extraLines)
{
    // The touched range covers whichever is longer, the lines the lexer pass went over or the
    // edited line plus its extraLines new ones. With extraLines 2 and a pass of one line it still
    // reaches line + 2.
    const int measured = EditPropagateLexState(*m_lines, At(line), extraLines, m_tabWidth);
    Touch(line, line + std::max(measured, extraLines + 1) - 1);
}

// Splits the line at the insertion point, appends the first piece to its head, adds one node for
// each further piece and hangs the cut-off tail on the last one. Inserting "x\r\ny" after "ab" in
// "abcd" leaves "abx" and "ycd". Returns the position just behind the inserted text and writes no
// undo step.
EditPos EditViewModel::RawInsert(EditPos at, std::string_view text)
{
    const std::vector<std::string_view> pieces = SplitAtBreaks(text);
    LinePosition node = At(at.line);
    const size_t offset = static_cast<size_t>(OffsetOf(at));
    std::string tail = node->text.substr(offset);
    node->text.erase(offset);
    node->text.append(pieces[0]);
    LinePosition current = node;
    for (size_t k = 1; k < pieces.size(); ++k) {
        LineRecord record;
        record.text.assign(pieces[k]);
        current = m_lines->insert(std::next(current), std::move(record));
    }
    const int endLine = at.line + static_cast<int>(pieces.size()) - 1;
    // Taken before the tail is appended, so that it marks the end of the inserted text and not the
    // end of the line.
    const int endOffset = static_cast<int>(current->text.size());
    current->text += tail;
    // At() trusts the remembered index and node to belong together, so they are set as a pair to
    // the last node written, before Rescan() calls At() again.
    m_cachedIndex = endLine;
    m_cachedNode = current;
    const int extra = static_cast<int>(pieces.size()) - 1;
    Rescan(at.line, extra);
    // New lines push down every line below, so the damage has to run on to the end of the text.
    if (extra > 0)
        Touch(at.line, INT_MAX);
    return PosOfOffset(endLine, endOffset);
}

// Takes the two ends in either order. Across lines, the first line keeps its record and receives
// what follows the end position, then the nodes after it up to and including the last line are
// erased. Their line states, such as bookmarks, go with them.
void EditViewModel::RawDelete(EditPos from, EditPos to)
{
    if (to < from)
        std::swap(from, to);
    LinePosition a = At(from.line);
    const size_t offA = static_cast<size_t>(OffsetOf(from));
    if (from.line == to.line) {
        const size_t offB = static_cast<size_t>(OffsetOf(to));
        if (offB > offA)
            a->text.erase(offA, offB - offA);
        Rescan(from.line, 0);
        return;
    }
    LinePosition b = At(to.line);
    const size_t offB = static_cast<size_t>(OffsetOf(to));
    a->text.erase(offA);
    a->text.append(b->text.view().substr(offB));
    m_lines->erase(std::next(a), std::next(b));
    // Working out the end offset left the cache on the last line's node, which has just been
    // erased, so it must point at the surviving first line before At() runs again.
    m_cachedIndex = from.line;
    m_cachedNode = a;
    Rescan(from.line, 0);
    Touch(from.line, INT_MAX);
}

// Joins the lines with CR LF, whichever kind of break the text had when it was inserted.
// SplitAtBreaks() takes each CR LF as one break, so the result can be inserted again with the same
// number of lines.
std::string EditViewModel::RawText(EditPos from, EditPos to)
{
    if (to < from)
        std::swap(from, to);
    const int offA = OffsetOf(from);
    const int offB = OffsetOf(to);
    if (from.line == to.line)
        return TextOf(from.line).substr(static_cast<size_t>(offA), static_cast<size_t>(std::max(0, offB - offA)));
    LinePosition node = At(from.line);
    std::string text = node->text.substr(static_cast<size_t>(offA));
    for (int line = from.line + 1; line < to.line; ++line) {
        ++node;
        text += "\r\n";
        text += node->text;
    }
    ++node;
    text += "\r\n";
    text.append(node->text, 0, static_cast<size_t>(offB));
    return text;
}

EditPos EditViewModel::EndOfText(EditPos at, std::string_view text)
{
    const std::vector<std::string_view> pieces = SplitAtBreaks(text);
    if (pieces.size() == 1)
        return PosOfOffset(at.line, OffsetOf(at) + static_cast<int>(text.size()));
    const int line = at.line + static_cast<int>(pieces.size()) - 1;
    // A text reaching past the last line is cut to the end of the document, so that the position
    // can still be used.
    if (line >= LineCount())
        return {LineEndColumn(LineCount() - 1), LineCount() - 1};
    return PosOfOffset(line, static_cast<int>(pieces.back().size()));
}

// Files the step under the type and place given. The callers here fill text and oldText of
// CurrentUndoRecord() before they push.
void EditViewModel::Push(int type, EditPos at)
{
    m_doc->PushUndo(type, at.column, at.line);
}

void EditViewModel::MovedCaret()
{
    m_preferredColumn = m_caret.column;
    EnsureCaretVisible();
}

// Writes no undo step, and neither does DeleteBlock(); a caller that needs one has to record it
// separately.
void EditViewModel::InsertText(std::string_view text)
{
    if (!m_lines)
        return;
    SetCaret(RawInsert(m_caret, text));
    MovedCaret();
}

void EditViewModel::DeleteBlock(std::string_view text)
{
    if (!m_lines)
        return;
    // The text serves as a measure only: whatever lies in the stretch it would cover from the
    // caret is deleted. The caret is already at the start of that stretch and stays there.
    RawDelete(m_caret, EndOfText(m_caret, text));
    SetCaret(m_caret);
    MovedCaret();
}

// Leaves the selected text in m_scratch, or empties m_scratch when nothing is selected. With del
// set it also removes the text and puts the caret at its start, where callers then push their undo
// step.
void EditViewModel::TakeSelection(bool del)
{
    EditPos s, e;
    if (!SelectionRange(&s, &e)) {
        m_scratch.clear();
        return;
    }
    m_scratch = RawText(s, e);
    if (!del)
        return;
    ClearSelection();
    RawDelete(s, e);
    SetCaret(s);
}

// Offset and length are bytes, not columns, and both are cut to the line: offset 4 and length 10
// in "abcdef" replace "ef". The text goes into this one node without being split at breaks, and no
// undo step is written. Returns the position behind the new text.
EditPos EditViewModel::ReplaceInLine(int line, int offset, int length, std::string_view text)
{
    if (!m_lines)
        return {};
    line = std::clamp(line, 0, LineCount() - 1);
    LinePosition node = At(line);
    const size_t at = std::min(static_cast<size_t>(std::max(0, offset)), node->text.size());
    node->text.replace(at, std::min(static_cast<size_t>(std::max(0, length)), node->text.size() - at), text);
    Rescan(line, 0);
    return PosOfOffset(line, static_cast<int>(at + text.size()));
}

// ---- typing -----------------------------------------------------------------------------------------------------

void EditViewModel::ReplaceSelectionWith(std::string_view text)
{
    // Must come first, because it fills m_scratch and moves the caret to the start of the gap, the
    // position the step is filed under. Removal and insertion make a single step, so one undo
    // brings the old text back.
    TakeSelection(true);
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.text.assign(text);
    record.oldText = m_scratch;
    Push(kUndoReplace, m_caret);
    SetCaret(RawInsert(m_caret, text));
    MovedCaret();
}

void EditViewModel::TypeOne(std::string_view character, int type)
{
    if (HasSelection()) {
        ReplaceSelectionWith(character);
        return;
    }
    // A click leaves m_selection set with the anchor on the caret, which HasSelection() does not
    // count. If it stayed set, moving the caret would open a selection from that old anchor.
    ClearSelection();
    const LineText& text = TextOf(m_caret.line);
    const int offset = OffsetOf(m_caret);
    std::string over;
    // In overwrite mode the whole character under the caret, one or two bytes, is replaced and
    // kept for undo. At the line end nothing lies under the caret, so the typed character is
    // inserted.
    if (g_EditOverwriteMode && offset < static_cast<int>(text.size()))
        over = text.substr(static_cast<size_t>(offset),
                           static_cast<size_t>(EditNextCharOffset(text, offset) - offset));
    UndoRecord* grown = nullptr;
    // Typing extends the newest step while the type and line match and the step's text ends at the
    // caret: "mov" typed at column 4 is extended by a character typed at column 7. A tab gets a
    // step of its own, as its single byte can span several columns.
    if (type != kUndoTypedTab)
        if (UndoRecord* newest = m_doc->GrowNewestUndoRecord())
            if (newest->type == type && newest->line == m_caret.line &&
                newest->column + static_cast<int>(newest->text.size()) == m_caret.column)
                grown = newest;
    if (grown) {
        grown->text.append(character);
        grown->oldText += over;
    } else {
        UndoRecord& record = m_doc->CurrentUndoRecord();
        record.text.assign(character);
        record.oldText = over;
        Push(type, m_caret);
    }
    LinePosition node = At(m_caret.line);
    // In insert mode the overwritten text is empty, so this replaces nothing and inserts.
    node->text.replace(static_cast<size_t>(offset), over.size(), character);
    Rescan(m_caret.line, 0);
    SetCaret(PosOfOffset(m_caret.line, offset + static_cast<int>(character.size())));
    MovedCaret();
}

void EditViewModel::Enter()
{
    // In overwrite mode Enter moves to the first non-blank of the next line and changes no text.
    // On the last line there is nowhere to go, so the caret jumps to the line end and the code
    // below adds a new line.
    if (g_EditOverwriteMode) {
        ClearSelection();
        if (m_caret.line < LineCount() - 1) {
            const int next = m_caret.line + 1;
            SetCaret(PosOfOffset(next, EditFirstNonBlank(TextOf(next))));
            MovedCaret();
            return;
        }
        SetCaret({LineEndColumn(m_caret.line), m_caret.line});
    }
    if (HasSelection()) {
        ReplaceSelectionWith("\r\n");
        return;
    }
    ClearSelection();
    UndoRecord& record = m_doc->CurrentUndoRecord();
    // A split needs no text in its step: the type and the position are enough for Apply() to join
    // the lines or split them again.
    record.text.clear();
    record.oldText.clear();
    Push(kUndoLineSplit, m_caret);
    SetCaret(RawInsert(m_caret, "\r\n"));
    MovedCaret();
}

void EditViewModel::TypeChar(unsigned char c, bool shift)
{
    if (!m_lines || !m_editable || !m_doc)
        return;
    // The byte before was a lead byte, so this one completes the pair whatever it would mean
    // alone. A control code as second byte discards both.
    if (m_dbcsState != 0) {
        const char pair[2] = {static_cast<char>(m_leadByte), static_cast<char>(c)};
        m_dbcsState = 0;
        if (c >= 0x20)
            TypeOne(std::string_view(pair, 2), kUndoTypedDoubleByte);
        return;
    }
    if (EditIsLeadByte(c)) {
        m_leadByte = c;
        // Both values make the next byte the second half of a pair; the selection stays until that
        // byte arrives and TypeOne() replaces it.
        m_dbcsState = HasSelection() ? 2 : 1;
        return;
    }
    if (c == '\t' && shift) {
        // Back to the previous tab stop; nothing is inserted.
        ClearSelection();
        if (m_caret.column > 0) {
            // Subtracting one first makes a caret already on a stop go back a whole stop. With a
            // tab width of 8, column 9 goes to 8 and column 8 to 0.
            const int stop = (m_caret.column - 1) / m_tabWidth * m_tabWidth;
            SetCaret({EditSnapColumn(TextOf(m_caret.line), stop, m_tabWidth), m_caret.line});
            MovedCaret();
        }
        return;
    }
    if (c == '\r' || c == '\n') {
        Enter();
        return;
    }
    if (c == '\t') {
        TypeOne("\t", kUndoTypedTab);
        return;
    }
    if (c < 0x20 || c == 0x7F)
        return;
    const char one[1] = {static_cast<char>(c)};
    // TypeOne() extends a step only with characters of the same type, so the type decides what one
    // undo takes back. With letters as word characters, "mov ax" becomes three steps: the word,
    // the space, the second word.
    const int type = c == ' ' ? kUndoTypedSpace : EditIsWordChar(c) ? kUndoTypedWord : kUndoTypedOther;
    TypeOne(std::string_view(one, 1), type);
}

// Returns true when a selection was deleted and recorded, which tells the delete keys that their
// work is done. The step is filed at the caret, which TakeSelection() has moved to the start of
// the removed text.
bool EditViewModel::DeleteSelectionStep()
{
    if (!HasSelection())
        return false;
    UndoRecord& record = m_doc->CurrentUndoRecord();
    TakeSelection(true);
    record.text = m_scratch;
    record.oldText.clear();
    Push(kUndoDeleteSelection, m_caret);
    MovedCaret();
    return true;
}

// Returns null when editing is not allowed or when deleting the selection was the whole job.
// Otherwise the caller gets the record with oldText emptied and has to set its text and push it.
UndoRecord* EditViewModel::BeginDeleteKey()
{
    if (!m_editable || !m_doc || DeleteSelectionStep())
        return nullptr;
    ClearSelection();
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.oldText.clear();
    return &record;
}

void EditViewModel::DeleteKey(bool ctrl)
{
    UndoRecord* step = BeginDeleteKey();
    if (!step)
        return;
    UndoRecord& record = *step;
    const LineText& text = TextOf(m_caret.line);
    const int offset = OffsetOf(m_caret);
    // At the line end the key joins the next line to this one; at the end of the last line it
    // returns with nothing pushed.
    if (offset >= static_cast<int>(text.size())) {
        if (m_caret.line >= LineCount() - 1)
            return;
        record.text.clear();
        Push(kUndoLinesJoined, m_caret);
        RawDelete(m_caret, {0, m_caret.line + 1});
    } else {
        const int end = ctrl ? EditNextTokenStart(text, offset) : EditNextCharOffset(text, offset);
        // The bytes must be copied and pushed before RawDelete(), since text refers to the line
        // that is about to change.
        record.text = text.substr(static_cast<size_t>(offset), static_cast<size_t>(end - offset));
        Push(kUndoDeleteInLine, m_caret);
        RawDelete(m_caret, PosOfOffset(m_caret.line, end));
    }
    MovedCaret();
}

void EditViewModel::BackspaceKey(bool ctrl)
{
    UndoRecord* step = BeginDeleteKey();
    if (!step)
        return;
    UndoRecord& record = *step;
    const LineText& text = TextOf(m_caret.line);
    const int offset = OffsetOf(m_caret);
    if (offset == 0) {
        if (m_caret.line == 0)
            return;
        // Computed before the join, when the end of the upper line is still the seam. Undo splits
        // the line again at this column.
        const EditPos join{LineEndColumn(m_caret.line - 1), m_caret.line - 1};
        record.text.clear();
        Push(kUndoLinesJoined, join);
        RawDelete(join, {0, m_caret.line});
        SetCaret(join);
    } else {
        const int start = ctrl ? EditPreviousTokenStart(text, offset) : EditPreviousCharOffset(text, offset);
        // Filed at the start of the removed text rather than at the caret, so that Apply() handles
        // it exactly like a step of the Delete key.
        const EditPos p = PosOfOffset(m_caret.line, start);
        record.text = text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start));
        Push(kUndoDeleteInLine, p);
        RawDelete(p, m_caret);
        SetCaret(p);
    }
    MovedCaret();
}

// ---- commands ---------------------------------------------------------------------------------------------------

std::string EditViewModel::SelectionText()
{
    TakeSelection(false);
    return m_scratch;
}

std::string EditViewModel::Cut()
{
    // DeleteSelectionStep() has left the removed text in m_scratch. Without a selection nothing is
    // deleted and the result is empty.
    if (!m_editable || !m_doc || !DeleteSelectionStep())
        return {};
    return m_scratch;
}

void EditViewModel::Paste(std::string_view text)
{
    if (!m_lines || !m_editable || !m_doc || text.empty())
        return;
    std::string old;
    if (HasSelection()) {
        // Moves the caret to the start of the removed text, so that the step below holds old and
        // new text for one position. An empty paste has returned before this and leaves the
        // selection alone.
        TakeSelection(true);
        old = m_scratch;
    }
    ClearSelection();
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.text.assign(text);
    record.oldText = old;
    Push(kUndoReplace, m_caret);
    SetCaret(RawInsert(m_caret, text));
    MovedCaret();
}

bool EditViewModel::CanUndo() const
{
    return m_lines && m_editable && m_doc && m_doc->CanUndo();
}

bool EditViewModel::CanRedo() const
{
    return m_lines && m_editable && m_doc && m_doc->CanRedo();
}

// Repeats a step, or inverts it when undo is set, with the raw edits only, so that no new step is
// recorded. The caret ends at the step's position unless a case moves it behind inserted text.
void EditViewModel::Apply(const UndoRecord& r, bool undo)
{
    const EditPos at{r.column, std::clamp(r.line, 0, LineCount() - 1)};
    auto replace = [&](EditPos p, const std::string& remove, const std::string& insert) {
        RawDelete(p, EndOfText(p, remove));
        return RawInsert(p, insert);
    };
    EditPos caret = at;
    switch (r.type) {
    case kUndoLineSplit:
        if (undo && at.line + 1 < LineCount())
            RawDelete({LineEndColumn(at.line), at.line}, {0, at.line + 1});
        else if (!undo)
            caret = RawInsert(at, "\r\n");
        break;
    case kUndoLinesJoined:
        if (undo)
            caret = RawInsert(at, "\r\n");
        else if (at.line + 1 < LineCount())
            RawDelete(at, {0, at.line + 1});
        break;
    case kUndoDeleteInLine:
    case kUndoDeleteSelection:
        if (undo)
            RawInsert(at, r.text);
        else
            RawDelete(at, EndOfText(at, r.text));
        break;
    case kUndoMove: {
        // The step's own position is the drop point, measured with the source already removed;
        // positions holds the column and line the source had before the move. Both directions
        // therefore delete first and insert second. Moving "ab" behind "d" in "abcdef" has source
        // 0 and drop 2: "cdef", then "cdabef".
        const EditPos source{r.positions.size() >= 2 ? static_cast<int>(r.positions[0]) : 0,
                             r.positions.size() >= 2 ? static_cast<int>(r.positions[1]) : 0};
        if (undo) {
            RawDelete(at, EndOfText(at, r.text));
            caret = RawInsert(source, r.text);
        } else {
            RawDelete(source, EndOfText(source, r.text));
            caret = RawInsert(at, r.text);
        }
        break;
    }
    case kUndoReplaceAll: {
        // The step's position is the first match; positions lists the others as pairs of column
        // and line, and an odd last value is ignored.
        std::vector<EditPos> all{at};
        for (size_t k = 0; k + 1 < r.positions.size(); k += 2)
            all.push_back({static_cast<int>(r.positions[k]), static_cast<int>(r.positions[k + 1])});
        auto oldTextOf = [&](size_t k) -> const std::string& {
            return k < r.oldTexts.size() ? r.oldTexts[k] : r.oldText;
        };
        // Each position is measured with the earlier matches already replaced, so redo runs
        // forwards and undo backwards. Replacing "aa" by "b" in "aa aa" uses columns 0 and 2; undo
        // has to restore the one at 2 first, while the line is still "b b".
        if (undo) {
            for (size_t k = all.size(); k-- > 0;)
                replace(all[k], r.text, oldTextOf(k));
        } else {
            for (size_t k = 0; k < all.size(); ++k)
                caret = replace(all[k], oldTextOf(k), r.text);
        }
        break;
    }
    default:  // typed characters and replaces: undo takes text out and puts the old text back
        if (undo)
            replace(at, r.text, r.oldText);
        else
            caret = replace(at, r.oldText, r.text);
        break;
    }
    SetCaret(caret);
}

void EditViewModel::Undo()
{
    if (!CanUndo())
        return;
    ClearSelection();
    // Forgets a lead byte still waiting for its partner, which would otherwise swallow the next
    // typed character.
    m_dbcsState = 0;
    m_doc->Undo([this](const UndoRecord& r, bool undo) { Apply(r, undo); });
    MovedCaret();
}

void EditViewModel::Redo()
{
    if (!CanRedo())
        return;
    ClearSelection();
    m_dbcsState = 0;
    m_doc->Redo([this](const UndoRecord& r, bool undo) { Apply(r, undo); });
    MovedCaret();
}

void EditViewModel::MoveSelectionTo(int column, int line)
{
    if (!m_lines || !m_editable || !m_doc)
        return;
    EditPos s, e;
    if (!SelectionRange(&s, &e))
        return;
    line = std::clamp(line, 0, LineCount() - 1);
    EditPos p{EditSnapColumn(TextOf(line), column, m_tabWidth), line};
    // Both ends count as inside, so a drop on either edge of the selection leaves the text and the
    // undo list as they are.
    if (!(p < s) && !(e < p))
        return;  // inside the dragged text itself
    const std::string text = RawText(s, e);
    // The drop point in the text once the source is gone.
    int dropOffset = OffsetOf(p);
    int dropLine = p.line;
    if (e < p) {
        if (p.line == e.line) {
            dropOffset = OffsetOf(s) + (dropOffset - OffsetOf(e));
            dropLine = s.line;
        } else {
            dropLine -= e.line - s.line;
        }
    }
    ClearSelection();
    RawDelete(s, e);
    // The column is worked out after the deletion from a byte offset, because a tab's width
    // depends on what stands before it.
    const EditPos drop = PosOfOffset(dropLine, dropOffset);
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.text = text;
    record.oldText.clear();
    record.positions = {static_cast<uint32_t>(s.column), static_cast<uint32_t>(s.line)};
    Push(kUndoMove, drop);
    const EditPos end = RawInsert(drop, text);
    // The insertion does not shift its own start, so the drop point can be the anchor and the
    // moved text ends up selected.
    m_anchor = drop;
    m_selection = true;
    SetCaret(end);
    MovedCaret();
}

void EditViewModel::DropText(int column, int line, std::string_view text)
{
    if (!m_lines || !m_editable || !m_doc || text.empty())
        return;
    // A selection in this view is only dropped, not deleted: the new text goes in beside it, is
    // recorded with an empty old text and becomes the selection.
    ClearSelection();
    line = std::clamp(line, 0, LineCount() - 1);
    const EditPos p{EditSnapColumn(TextOf(line), column, m_tabWidth), line};
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.text.assign(text);
    record.oldText.clear();
    Push(kUndoReplace, p);
    const EditPos end = RawInsert(p, text);
    m_anchor = p;
    m_selection = true;
    SetCaret(end);
    MovedCaret();
}

void EditViewModel::InsertAtLine(int line, std::string_view text, int mode)
{
    if (!m_lines || !m_doc)
        return;
    ClearSelection();
    const EditPos at{0, std::clamp(line - 1, 0, LineCount() - 1)};
    SetCaret(at);
    UndoRecord& record = m_doc->CurrentUndoRecord();
    record.text.assign(text);
    record.oldText.clear();
    if (mode == 0) {
        record.text += "\r\n";
    } else if (mode == 1) {
        record.oldText = TextOf(at.line);
        RawDelete(at, {LineEndColumn(at.line), at.line});
    }
    // A copy made before the push, so that the insertion does not depend on the record once it has
    // been filed.
    const std::string inserted = record.text;
    Push(kUndoReplace, at);
    SetCaret(RawInsert(at, inserted));
    MovedCaret();
}

void EditInsertLineAt(EditViewModel& view, int line, std::string_view text, int mode)
{
    view.InsertAtLine(line, text, mode);
}

