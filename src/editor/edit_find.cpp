/*
 * Carries out the button presses of the Find and Replace dialogs, and Mark All, on a view.
 * EditRunFindRequest takes the texts and flags into EditFindState, replaces the selected match
 * first when a replace is asked for, then has FindNext look for the next one; for Replace All it
 * repeats FindNext until that returns false. The start line, start column and wrapped mark stay in
 * the state between presses, so a search that wrapped ends where it began. The view's positions
 * are in cells, while matching, scope and start column work in bytes, so positions are converted
 * on the way in and out.
 */
#include "editor/edit_find.h"

#include <algorithm>

#include "editor/edit_columns.h"
#include "platform/message_box.h"

int g_FindMatchCase = 0;
int g_FindWholeWord = 0;
int g_FindDirectionDown = 1;
int g_FindDialogResult = 0;

const char* const kFindCaption = "Quelt Tools";

namespace {

int OffsetAt(EditViewModel& view, EditPos p)
{
    return EditColumnToOffset(view.Line(p.line).text, p.column, view.TabWidth());
}

EditPos PosAt(EditViewModel& view, int line, int offset)
{
    return {EditOffsetToColumn(view.Line(line).text, offset, view.TabWidth()), line};
}

bool SameText(std::string_view a, std::string_view b, bool matchCase)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (!matchCase) {
            if (x >= 'a' && x <= 'z')
                x = static_cast<unsigned char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<unsigned char>(y - 'a' + 'A');
        }
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

EditMatchOptions EditSearch::Options() const
{
    return {(m_state.flags & kFindMatchCase) != 0, (m_state.flags & kFindWholeWord) != 0};
}

int EditSearch::MatchIn(std::string_view line, int from, bool down) const
{
    return down ? EditFindInLine(line, m_state.findText, from, Options())
                : EditFindInLineBackward(line, m_state.findText, from, Options());
}

bool EditSearch::InScope(int line, int offset, int length) const
{
    if (!m_state.scoped)
        return true;
    if (line < m_state.scopeStartLine || line > m_state.scopeEndLine)
        return false;
    if (line == m_state.scopeStartLine && offset < m_state.scopeStartOffset)
        return false;
    return line != m_state.scopeEndLine || offset + length <= m_state.scopeEndOffset;
}

void EditSearch::ShiftStart(int line, int offset, int oldLength, int newLength)
{
    if (m_state.scopeCaptured) {  // the scope keeps to the text it covered
        if (line == m_state.scopeStartLine && offset < m_state.scopeStartOffset)
            m_state.scopeStartOffset += newLength - oldLength;
        // Moving the end keeps the later matches in scope: for a scope of bytes 4 to 20 on one
        // line, replacing 3 bytes at 10 by 5 moves the end to 22, while the start stays.
        if (line == m_state.scopeEndLine && offset < m_state.scopeEndOffset)
            m_state.scopeEndOffset += newLength - oldLength;
    }
    if (line != m_state.startLine)
        return;
    if (m_state.startColumn == INT_MAX) {
        // The first replacement on the start line marks where the search began on it. After the wrap the
        // replacements on that line all lie before the caret's first place, and every match still ahead of the
        // caret there is one that existed before: the start column stays open.
        if (!m_state.wrapped)
            m_state.startColumn = offset;
        return;
    }
    if (offset < m_state.startColumn)
        m_state.startColumn += newLength - oldLength;
}

void EditSearch::ReplaceMatch(int line, int offset)
{
    CMEditDoc* doc = m_view.Document();
    const int length = static_cast<int>(m_state.findText.size());
    const std::string old = m_view.Line(line).text.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    const EditPos at = PosAt(m_view, line, offset);
    // Only the second and later replacements of a request try to grow the step, so a new request
    // begins its own. When the newest record cannot be grown, or has another type or replacement
    // text, a new step is written.
    UndoRecord* grown = m_state.requestReplacements > 0 ? doc->GrowNewestUndoRecord() : nullptr;
    if (grown && (grown->type == kUndoReplace || grown->type == kUndoReplaceAll) && grown->text == m_state.replaceText) {
        // The second replacement turns the record into a replace-all step; its column and line
        // keep the first place, and the lists take the later ones.
        if (grown->type == kUndoReplace) {
            grown->type = kUndoReplaceAll;
            grown->positions.clear();
            grown->oldTexts.clear();
        }
        const size_t index = grown->positions.size() / 2 + 1;  // this replacement's place in the step
        // Old texts are listed only once one of them differs. After Foo and Foo, a third match foo
        // finds one stored pair, so the index is 2: Foo is filled in twice for the earlier
        // replacements, then foo is added.
        if (old != grown->oldText && grown->oldTexts.empty())
            grown->oldTexts.assign(index, grown->oldText);
        if (!grown->oldTexts.empty())
            grown->oldTexts.push_back(old);
        grown->positions.push_back(static_cast<uint32_t>(at.column));
        grown->positions.push_back(static_cast<uint32_t>(at.line));
    } else {
        UndoRecord& record = doc->CurrentUndoRecord();
        record.text = m_state.replaceText;
        record.oldText = old;
        doc->PushUndo(kUndoReplace, at.column, at.line);
    }
    ++m_state.requestReplacements;
    const EditPos end = m_view.ReplaceInLine(line, offset, length, m_state.replaceText);
    ShiftStart(line, offset, length, static_cast<int>(m_state.replaceText.size()));
    // With the caret behind the new text, a search down does not match its own output: replacing a
    // by aa goes on after the second a.
    m_view.SelectRange(end, end);
}

bool EditSearch::ReplaceSelection()
{
    if (!(m_state.flags & (kFindReplaceOne | kFindReplaceAll)) || !m_view.Attached() || !m_view.Editable() ||
        !m_view.Document())
        return false;
    EditPos s, e;
    if (!m_view.SelectionRange(&s, &e) || s.line != e.line)
        return false;
    const int from = OffsetAt(m_view, s), to = OffsetAt(m_view, e);
    const LineText& text = m_view.Line(s.line).text;
    // The selection may be something other than a found match, so its length, text and place in
    // the scope are checked before it is overwritten.
    if (to - from != static_cast<int>(m_state.findText.size()) ||
        !SameText(std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                  m_state.findText, (m_state.flags & kFindMatchCase) != 0) ||
        !InScope(s.line, from, to - from))
        return false;
    m_state.flags &= ~kFindRestart;
    ReplaceMatch(s.line, from);
    return true;
}

bool EditSearch::FindNext(bool fromDialog)
{
    if (!m_view.Attached() || m_state.findText.empty())
        return false;
    const bool down = (m_state.flags & kFindDown) != 0;
    const bool replaceAll = (m_state.flags & kFindReplaceAll) != 0 && m_view.Editable() && m_view.Document();
    const int length = static_cast<int>(m_state.findText.size());
    const EditPos caret = m_view.Caret();
    int caretOffset = OffsetAt(m_view, caret);
    // A search without a dialog starts its own circle at the caret; one from a dialog goes on with
    // the start and wrapped mark of the earlier presses.
    if (!fromDialog) {
        m_state.startLine = caret.line;
        m_state.startColumn = caretOffset;
        m_state.wrapped = 0;
    }
    int from = caretOffset;
    {
        const LineText& text = m_view.Line(caret.line).text;
        const int size = static_cast<int>(text.size());
        auto word = [&](int i) { return EditIsSearchWordChar(static_cast<unsigned char>(text[static_cast<size_t>(i)])); };
        // A whole-word search down from inside a word skips the rest of that word: with the caret
        // at offset 3 of foobar, it starts at 6.
        if (down && (m_state.flags & kFindWholeWord) && from > 0 && from < size && word(from - 1))
            while (from < size && word(from))
                ++from;
        EditPos s, e;
        // Searching up from a selected match: matches that end before the match, not the match itself again.
        if (!down && m_view.SelectionRange(&s, &e) && s.line == caret.line && s.line == e.line)
            from = std::min(from, OffsetAt(m_view, s));
    }
    const int count = m_view.LineCount();
    int line = caret.line;
    bool first = true;
    for (int steps = 0; steps <= 2 * count + 2; ++steps) {
        if (m_state.wrapped && (down ? line > m_state.startLine : line < m_state.startLine))
            return false;
        const LineText& text = m_view.Line(line).text;
        int at = MatchIn(text, first ? from : (down ? 0 : static_cast<int>(text.size())), down);
        while (at >= 0) {
            // After the wrap, a match on the start line must end by the start column: when that is
            // 12, a match of 3 bytes at offset 9 is taken and one at 10 is refused.
            const bool refused = (m_state.wrapped && line == m_state.startLine && m_state.startColumn < at + length) ||
                                 !InScope(line, at, length);
            if (!refused) {
                if (replaceAll) {
                    ReplaceMatch(line, at);
                } else {
                    m_view.SelectRange(PosAt(m_view, line, at), PosAt(m_view, line, at + length));
                }
                Show(line, at, replaceAll ? static_cast<int>(m_state.replaceText.size()) : length);
                return true;
            }
            // A refused match moves the search by a single byte, so overlapping matches are tried
            // too: going up, a refused match of 3 bytes at 10 is followed by one that ends by 12.
            at = down ? MatchIn(text, at + 1, true) : MatchIn(text, at + length - 1, false);
        }
        if (m_state.wrapped && line == m_state.startLine)
            return false;
        first = false;
        line += down ? 1 : -1;
        // Reaching the edge a second time ends the search; the first time it goes on from the
        // other end, and the mark in the state tells later calls so.
        if (line < 0 || line >= count) {
            if (m_state.wrapped)
                return false;
            m_state.wrapped = 1;
            line = down ? 0 : count - 1;
        }
    }
    return false;
}

void EditSearch::Show(int line, int offset, int length)
{
    m_state.dialogMove = EditDialogMove::None;
    if (m_state.flags & kFindReplaceDialog) {
        m_view.EnsureCaretVisible();
        return;
    }
    if (line < m_view.FirstLine() || line >= m_view.FirstLine() + m_view.FullLines())
        m_view.ScrollToLine(std::max(0, line - m_view.FullLines() / 2));
    m_view.EnsureCaretVisible();
    if (!m_state.hasDialog || m_state.dialogCells.Empty())
        return;
    const EditCellRect& d = m_state.dialogCells;
    const int startCol = PosAt(m_view, line, offset).column;
    const int endCol = std::max(startCol + 1, PosAt(m_view, line, offset + length).column);
    auto covered = [&] {
        const int row = line - m_view.FirstLine();
        const int c0 = startCol - m_view.FirstColumn(), c1 = endCol - 1 - m_view.FirstColumn();
        return row >= d.top && row <= d.bottom && c1 >= d.left && c0 <= d.right;
    };
    if (!covered())
        return;
    const int width = endCol - startCol;
    if (d.top >= 1 && line - (d.top - 1) >= 0) {  // above the dialog
        m_view.ScrollToLine(line - (d.top - 1));
    } else if (d.bottom + 1 < m_view.FullLines() && line - (d.bottom + 1) >= 0) {  // below it
        m_view.ScrollToLine(line - (d.bottom + 1));
    } else if (width <= d.left && endCol - d.left >= 0) {  // to its left
        m_view.ScrollToColumn(endCol - d.left);
    } else if (endCol - (startCol - (d.right + 1)) <= m_view.FullColumns() && startCol - (d.right + 1) >= 0) {
        m_view.ScrollToColumn(startCol - (d.right + 1));  // to its right
    }
    // Tested again because none of the four scrolls may have fitted. The dialog then goes to the
    // half away from the line: with 30 full lines, row 15 or later sends it to the top.
    if (covered())
        m_state.dialogMove = line - m_view.FirstLine() >= m_view.FullLines() / 2 ? EditDialogMove::ToTop
                                                                                 : EditDialogMove::ToBottom;
}

int EditRunFindRequest(EditViewModel& view, EditFindState& state, bool hasDialog, EditCellRect dialogCells,
                       const std::string& findText, const std::string& replaceText, int flags)
{
    if ((flags & (kFindReplaceOne | kFindReplaceAll)) && replaceText != state.replaceText) {
        state.replaceText = replaceText;
        flags |= kFindRestart;
    }
    if (findText != state.findText) {
        state.findText = findText;
        flags |= kFindRestart;
    }
    state.flags = flags;
    state.hasDialog = hasDialog;
    state.dialogCells = dialogCells;
    state.dialogMove = EditDialogMove::None;
    state.requestReplacements = 0;
    // "Selection" (the Replace dialog without Whole file) keeps the search inside the selection it opened with.
    state.scoped = state.scopeCaptured && (flags & kFindReplaceDialog) && !(flags & kFindFromButton);
    if (!view.Attached())
        return 0;
    // An open start column lets the whole start line be searched after the wrap, until a first
    // replacement there sets it.
    if (flags & kFindRestart) {
        state.wrapped = 0;
        state.startColumn = INT_MAX;
        state.startLine = view.Caret().line;
    }
    EditSearch search(view, state);
    bool replaced = false;
    // This must come before FindNext, which moves the selection away from the match that is to be
    // replaced.
    if (flags & (kFindReplaceOne | kFindReplaceAll))
        replaced = search.ReplaceSelection();
    if (search.FindNext(true)) {
        if (flags & kFindReplaceAll) {
            while (search.FindNext(true)) {
            }
            const EditPos caret = view.Caret();
            view.SelectRange(caret, caret);
        }
        return 1;
    }
    AppMessageBoxCaption("Finished searching find '" + findText + "'", kFindCaption, kMbIconWarning);
    return replaced ? 1 : 0;
}

int EditMarkAll(EditViewModel& view, EditFindState& state, const std::string& findText, int flags)
{
    state.findText = findText;
    state.flags = flags;
    // Clears what an earlier dialog request left in the state, so that Show does not scroll around
    // a dialog and the search is not held to a scope.
    state.hasDialog = false;
    state.dialogCells = EditCellRect{};
    state.dialogMove = EditDialogMove::None;
    state.scoped = false;
    if (!view.Attached() || findText.empty())
        return 0;
    const EditMatchOptions options{(flags & kFindMatchCase) != 0, (flags & kFindWholeWord) != 0};
    view.BookmarkLinesWhere([&](std::string_view line) { return EditLineHasMatch(line, findText, options); });
    if (EditSearch(view, state).FindNext(false))
        return 1;
    AppMessageBoxCaption("Cannot find the string '" + findText + "'", kFindCaption, kMbIconWarning);
    return 0;
}

std::string EditInitialFindText(EditViewModel& view)
{
    if (!view.Attached())
        return {};
    EditPos s, e;
    if (view.SelectionRange(&s, &e) && !view.LineSelection() && s.line == e.line)
        return view.SelectionText();
    return view.WordAtCaret();
}

bool EditReplacePresetsSelection(EditViewModel& view)
{
    EditPos s, e;
    if (!view.Attached() || !view.SelectionRange(&s, &e))
        return false;
    if (view.LineSelection() || s.line != e.line)
        return true;
    const LineText& text = view.Line(s.line).text;
    // Within one line, the selection must run from column 0 to the end of the text: on a line of
    // 12 bytes, 0 to 12 counts and 1 to 12 does not.
    return s.column == 0 && OffsetAt(view, e) >= static_cast<int>(text.size()) && !text.empty();
}

void EditCaptureReplaceScope(EditViewModel& view, EditFindState& state)
{
    EditPos s, e;
    state.scopeCaptured = view.Attached() && view.SelectionRange(&s, &e);
    if (!state.scopeCaptured)
        return;
    state.scopeStartLine = s.line;
    // The offsets are stored in bytes because ShiftStart moves them by the byte difference of each
    // replacement.
    state.scopeStartOffset = OffsetAt(view, s);
    state.scopeEndLine = e.line;
    state.scopeEndOffset = OffsetAt(view, e);
}
