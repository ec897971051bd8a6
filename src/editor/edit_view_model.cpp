/*
 * Keeps the caret, selection, scroll position and bookmarks of one view on a document's line list,
 * and maps keys to editor commands or caret moves. Attach() comes first: it points m_lines at the
 * document's list, which At() walks from a remembered node. Positions are a column and a line
 * while texts are indexed by byte, so OffsetOf() and PosOfOffset() convert between them. Moves go
 * through SetCaret(), which adds the lines concerned to the damage range, and commonly end in
 * EnsureCaretVisible(), which scrolls. TakeDamage() and TakeCaretMoved() hand out what has
 * gathered and reset it.
 */
#include "editor/edit_view_model.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "editor/edit_columns.h"
#include "editor/line_measure.h"

// One mode for all views, flipped by the Insert key in Key(). TypeOne() and Enter() read it;
// non-zero means overwrite.
int g_EditOverwriteMode = 0;

namespace {

// The farthest that ScrollToColumn() moves the left edge.
constexpr int kMaxFirstColumn = 1024;

}  // namespace

// Depends on nothing but its arguments and changes no state. The first switch takes Ctrl without
// Shift; a key it doesn't list falls through to the second, which is how Ctrl+F2 and Ctrl+Insert
// get their commands.
EditKeyAction EditTranslateKey(EditKey key, bool ctrl, bool shift)
{
    using A = EditKeyAction;
    auto command = [](int id) { return A{A::Command, id}; };
    if (ctrl && !shift) {
        switch (key) {
        case EditKey::Tab:
        case EditKey::F6: return command(kEditCmdNextWindow);
        case EditKey::A: return command(kEditCmdSelectAll);
        case EditKey::C: return command(kEditCmdCopy);
        case EditKey::F: return command(kEditCmdFind);
        case EditKey::H: return command(kEditCmdReplace);
        case EditKey::V: return command(kEditCmdPaste);
        case EditKey::X: return command(kEditCmdCut);
        case EditKey::Y: return command(kEditCmdRedo);
        case EditKey::Z: return command(kEditCmdUndo);
        case EditKey::F4: return A{A::CloseWindow, 0};
        default: break;
        }
    }
    switch (key) {
    case EditKey::Ignored:
    case EditKey::Shift: return A{A::Handled, 0};
    case EditKey::F2:
        if (ctrl)
            return command(shift ? kEditCmdClearBookmarks : kEditCmdToggleBookmark);
        return command(shift ? kEditCmdPrevBookmark : kEditCmdNextBookmark);
    case EditKey::Insert:
        // Shift is tested before Ctrl, so Insert with both held pastes.
        if (shift)
            return command(kEditCmdPaste);
        if (ctrl)
            return command(kEditCmdCopy);
        return A{A::Handled, 0};
    case EditKey::Delete: return shift ? command(kEditCmdCut) : A{A::Handled, 0};
    case EditKey::Backspace: return shift ? A{} : A{A::Handled, 0};
    case EditKey::PageUp:
    case EditKey::PageDown: return ctrl ? A{} : A{A::Handled, 0};
    case EditKey::Left:
    case EditKey::Right:
    case EditKey::Up:
    case EditKey::Down:
    case EditKey::Home:
    case EditKey::End: return A{A::Handled, 0};
    default: return A{};
    }
}

// ---- attaching and lines ----------------------------------------------------------------------------------------

bool EditViewModel::Attach(CMEditDoc* doc)
{
    // A view keeps its first document: a later call returns true without looking at its argument.
    if (m_lines)
        return true;
    // The other methods rely on both tests: the tab width is a divisor in TypeChar(), and At()
    // needs at least one line to return.
    if (!doc || doc->tabWidth() == 0 || doc->lines().empty())
        return false;
    m_doc = doc;
    m_lines = &doc->lines();
    m_tabWidth = doc->tabWidth();
    ResetPosition();
    return true;
}

// Finds a line of the linked list by index, clamped to the valid range, and remembers it so that
// nearby requests take few steps. The list must not be empty. Code that adds or erases nodes has
// to leave m_cachedIndex and m_cachedNode matching each other.
LinePosition EditViewModel::At(int index)
{
    const int count = LineCount();
    index = std::clamp(index, 0, count - 1);
    if (m_cachedIndex < 0 || m_cachedIndex >= count) {
        m_cachedIndex = 0;
        m_cachedNode = m_lines->begin();
    }
    // Walk from the cached node or from the nearer end of the list.
    int from = m_cachedIndex;
    LinePosition node = m_cachedNode;
    if (index < std::abs(index - from)) {
        from = 0;
        node = m_lines->begin();
    } else if (count - 1 - index < std::abs(index - from)) {
        from = count - 1;
        node = std::prev(m_lines->end());
    }
    std::advance(node, index - from);
    m_cachedIndex = index;
    m_cachedNode = node;
    return node;
}

const LineRecord& EditViewModel::Line(int index)
{
    return *At(index);
}

// Turns a screen column into a byte offset in the line; the two differ as soon as a tab stands
// before the position.
int EditViewModel::OffsetOf(EditPos p)
{
    return EditColumnToOffset(TextOf(p.line), p.column, m_tabWidth);
}

EditPos EditViewModel::PosOfOffset(int line, int offset)
{
    return {EditOffsetToColumn(TextOf(line), offset, m_tabWidth), line};
}

int EditViewModel::LineEndColumn(int line)
{
    const LineText& text = TextOf(line);
    // With a tab width of 8, a line of one tab and "mov" ends at column 11, though it has 4 bytes.
    return EditOffsetToColumn(text, static_cast<int>(text.size()), m_tabWidth);
}

void EditViewModel::Touch(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    if (m_damage.first > m_damage.last) {
        m_damage.first = first;
        m_damage.last = last;
    } else {
        m_damage.first = std::min(m_damage.first, first);
        m_damage.last = std::max(m_damage.last, last);
    }
}

EditViewModel::Damage EditViewModel::TakeDamage()
{
    Damage d = m_damage;
    m_damage = Damage{};
    return d;
}

// Reading clears the flag, so each move is reported once.
bool EditViewModel::TakeCaretMoved()
{
    const bool moved = m_caretMoved;
    m_caretMoved = false;
    return moved;
}

// ---- layout and scrolling ---------------------------------------------------------------------------------------

void EditViewModel::SetPageSize(int fullColumns, int fullLines)
{
    // At least 1, because Key() clamps the caret between the first line and the first line plus
    // m_fullLines - 1, and that range must not be empty.
    m_fullColumns = std::max(1, fullColumns);
    m_fullLines = std::max(1, fullLines);
    TouchAll();
}

void EditViewModel::ScrollToLine(int line)
{
    // Any line may become the top one, even the last, so the page can show space below the text.
    line = std::clamp(line, 0, std::max(0, LineCount() - 1));
    if (line != m_firstLine)
        TouchAll();
    m_firstLine = line;
}

void EditViewModel::ScrollToColumn(int column)
{
    column = std::clamp(column, 0, kMaxFirstColumn);
    if (column != m_firstColumn)
        TouchAll();
    m_firstColumn = column;
}

int EditViewModel::ScrollScale() const
{
    const int last = LineCount() - 1;
    // The smallest divisor of this form that brings the last index below 32768. Index 32767 still
    // has scale 1 and 32768 gets 2; index 100000 gets 3 + 1 = 4, which makes it 25000.
    return last >= 32768 ? (last >> 15) + 1 : 1;
}

void EditViewModel::EnsureCaretVisible()
{
    if (!m_lines)
        return;
    // Vertically the page scrolls just far enough to bring the caret onto its first or last full
    // line.
    if (m_caret.line < m_firstLine)
        ScrollToLine(m_caret.line);
    else if (m_caret.line >= m_firstLine + m_fullLines)
        ScrollToLine(m_caret.line - m_fullLines + 1);
    // Sideways the page jumps further, so that typing on doesn't scroll at each character. With 80
    // columns shown from column 0, a caret at column 80 moves the left edge to 80 - 60 = 20. Going
    // left, a quarter of the page is kept before the caret.
    if (m_caret.column < m_firstColumn)
        ScrollToColumn(std::max(0, m_caret.column - m_fullColumns / 4));
    else if (m_caret.column >= m_firstColumn + m_fullColumns)
        ScrollToColumn(m_caret.column - 3 * m_fullColumns / 4);
    // Set even when nothing scrolled, so calling this is enough to report the caret.
    m_caretMoved = true;
}

void EditViewModel::SetCaretLine(int line)
{
    if (!m_lines)
        return;
    line = std::clamp(line, 0, LineCount() - 1);
    ClearSelection();
    SetCaret({0, line});
    if (line < m_firstLine || line >= m_firstLine + m_fullLines)
        ScrollToLine(std::max(0, line - m_fullLines / 2));
    EnsureCaretVisible();
}

void EditViewModel::GotoLine(int line)
{
    if (!m_lines)
        return;
    ClearSelection();
    // The number counts from 1; 0 and below go to the first line, and numbers too large to the
    // last.
    SetCaret({0, std::clamp(line - 1, 0, LineCount() - 1)});
    EnsureCaretVisible();
}

bool EditViewModel::GotoSourceLine(int number)
{
    if (!m_lines)
        return false;
    int index = 0;
    for (const LineRecord& line : *m_lines) {
        // Compares the number stored in the record, not the place in the list, and stops at the
        // first match. When none matches, the caret and selection stay as they were.
        if (line.number == number) {
            SetCaretLine(index);
            return true;
        }
        ++index;
    }
    return false;
}

void EditViewModel::ResetPosition()
{
    m_caret = m_anchor = EditPos{};
    m_selection = m_lineSelection = false;
    m_preferredColumn = 0;
    m_firstLine = m_firstColumn = 0;
    // Makes At() start from the list's beginning next time instead of trusting a node remembered
    // earlier.
    m_cachedIndex = -1;
    m_dbcsState = 0;
    m_caretMoved = true;
    TouchAll();
}

// ---- caret and selection ----------------------------------------------------------------------------------------

void EditViewModel::SetCaret(EditPos p, bool keepPreferred)
{
    // With a selection, the lines between the anchor and both caret positions can change their
    // highlighting, so all three go into the range. The position is stored as given, so callers
    // must pass one that exists in the text.
    if (m_selection)
        Touch(std::min({m_anchor.line, m_caret.line, p.line}), std::max({m_anchor.line, m_caret.line, p.line}));
    else
        Touch(m_caret.line, p.line);
    m_caret = p;
    // Vertical moves keep the preferred column, so a caret passing through a short line returns to
    // its old column on the next long one.
    if (!keepPreferred)
        m_preferredColumn = p.column;
    m_caretMoved = true;
}

bool EditViewModel::HasSelection() const
{
    // A line selection counts even with anchor and caret equal, as it still covers a whole line. A
    // plain one needs them to differ, so a mere click selects nothing.
    return m_selection && (m_lineSelection || !(m_anchor == m_caret));
}

bool EditViewModel::SelectionRange(EditPos* start, EditPos* end)
{
    if (!m_lines || !HasSelection())
        return false;
    if (m_lineSelection) {
        const int lo = std::min(m_anchor.line, m_caret.line);
        const int hi = std::max(m_anchor.line, m_caret.line);
        *start = {0, lo};
        *end = hi + 1 < LineCount() ? EditPos{0, hi + 1} : EditPos{LineEndColumn(hi), hi};
        return true;
    }
    *start = std::min(m_anchor, m_caret);
    *end = std::max(m_anchor, m_caret);
    return true;
}

// Gives the highlighted columns of one line, end not included, with INT_MAX for a highlight that
// runs on past the text.
bool EditViewModel::SelectedCells(int line, int* from, int* to)
{
    if (!HasSelection())
        return false;
    if (m_lineSelection) {
        if (line < std::min(m_anchor.line, m_caret.line) || line > std::max(m_anchor.line, m_caret.line))
            return false;
        *from = 0;
        *to = INT_MAX;
        return true;
    }
    const EditPos s = std::min(m_anchor, m_caret), e = std::max(m_anchor, m_caret);
    if (line < s.line || line > e.line)
        return false;
    *from = line == s.line ? s.column : 0;
    *to = line == e.line ? e.column : INT_MAX;
    // False when the selection ends at column 0 of this line, where no cell is covered.
    return *from < *to;
}

void EditViewModel::ClearSelection()
{
    // Comes before the flags are reset, while the anchor and caret still tell which lines were
    // highlighted.
    if (m_selection)
        Touch(m_anchor.line, m_caret.line);
    m_selection = false;
    m_lineSelection = false;
}

void EditViewModel::SelectAll()
{
    if (!m_lines)
        return;
    const int last = LineCount() - 1;
    m_anchor = {0, 0};
    m_selection = true;
    m_lineSelection = false;
    SetCaret({LineEndColumn(last), last});
    TouchAll();
    EnsureCaretVisible();
}

void EditViewModel::ClickAt(int column, int line, bool extend)
{
    if (!m_lines)
        return;
    EditPos p;
    // A click below the text goes to the end of the last line, whatever its column.
    if (line >= LineCount()) {
        p.line = LineCount() - 1;
        p.column = LineEndColumn(p.line);
    } else {
        p.line = std::max(0, line);
        p.column = EditSnapColumn(TextOf(p.line), std::max(0, column), m_tabWidth);
    }
    if (extend) {
        // Extending starts at the caret if there was no selection. An existing one keeps its
        // anchor, and a line selection turns into a plain one.
        if (!m_selection || m_lineSelection) {
            if (!m_selection)
                m_anchor = m_caret;
            m_selection = true;
        }
    } else {
        ClearSelection();
        // Sets the anchor under the click with an empty selection, so that a later extending call
        // grows from here.
        m_selection = true;
        m_anchor = p;
    }
    m_lineSelection = false;
    SetCaret(p);
    EnsureCaretVisible();
}

void EditViewModel::SelectLines(int line, bool extend)
{
    if (!m_lines)
        return;
    line = std::clamp(line, 0, LineCount() - 1);
    // An extending call on an existing selection keeps its anchor, even if that was a plain
    // selection. Without one, it takes the lines from the caret's line to the given one.
    if (!extend || !m_selection) {
        ClearSelection();
        m_anchor = extend ? m_caret : EditPos{0, line};
    }
    m_selection = true;
    m_lineSelection = true;
    SetCaret({0, line});
    EnsureCaretVisible();
}

namespace {

// The test for walking left from the caret. It accepts '[' and ':' while IsWordTail(), used to the
// right, does not. In "foo:bar" a caret within "bar" therefore gives "foo:bar", but one within
// "foo" gives only "foo".
bool IsWordCell(unsigned char c)
{
    return EditIsWordChar(c) || EditIsLeadByte(c) || c == '[' || c == ']' || c == ':' || c == '_' || c == '@';
}

bool IsWordTail(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@' ||
           c == ']' || EditIsLeadByte(c);
}

}  // namespace

void EditViewModel::WordBounds(int* start, int* end)
{
    WordBoundsAt(m_caret, start, end);
}

// Returns byte offsets, not columns; both are equal where no word touches the position. A caret
// right behind "mov" still finds it, since the leftward walk looks at the character before the
// caret.
void EditViewModel::WordBoundsAt(EditPos at, int* start, int* end)
{
    const LineText& text = TextOf(at.line);
    const int caret = OffsetOf(at);
    *start = caret;
    while (*start > 0) {
        // Steps by whole characters, so a double-byte one is judged by its lead byte and never cut
        // in half.
        const int p = EditPreviousCharOffset(text, *start);
        if (!IsWordCell(static_cast<unsigned char>(text[static_cast<size_t>(p)])))
            break;
        *start = p;
    }
    *end = caret;
    while (*end < static_cast<int>(text.size()) &&
           IsWordTail(static_cast<unsigned char>(text[static_cast<size_t>(*end)])))
        *end = EditNextCharOffset(text, *end);
}

std::string EditViewModel::WordAtCaret()
{
    if (!m_lines)
        return {};
    int start = 0, end = 0;
    WordBounds(&start, &end);
    return TextOf(m_caret.line).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string EditViewModel::WordAtCell(int column, int line, int* endColumn)
{
    // Cells to the right of the text have no word, so the last word isn't reported for the space
    // behind it. On this path endColumn isn't written.
    if (!m_lines || line < 0 || line >= LineCount() || column < 0 || column >= LineEndColumn(line))
        return {};
    int start = 0, end = 0;
    WordBoundsAt({column, line}, &start, &end);
    if (endColumn)
        *endColumn = PosOfOffset(line, end).column;
    return TextOf(line).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string EditViewModel::SelectWordAtCaret()
{
    if (!m_lines)
        return {};
    int start = 0, end = 0;
    WordBounds(&start, &end);
    const std::string word = TextOf(m_caret.line).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // Returns before the selection is cleared, so where there is no word nothing changes.
    if (word.empty())
        return word;
    ClearSelection();
    m_anchor = PosOfOffset(m_caret.line, start);
    m_selection = true;
    m_lineSelection = false;
    SetCaret(PosOfOffset(m_caret.line, end));
    EnsureCaretVisible();
    return word;
}

bool EditViewModel::InSelection(int column, int line)
{
    EditPos s, e;
    if (!SelectionRange(&s, &e))
        return false;
    const EditPos p{column, line};
    // The end itself is outside, in keeping with SelectionRange().
    return !(p < s) && p < e;
}

void EditViewModel::SelectRange(EditPos anchor, EditPos caret)
{
    if (!m_lines)
        return;
    ClearSelection();
    m_anchor = anchor;
    // Equal ends leave no selection at all. This method doesn't scroll.
    m_selection = !(anchor == caret);
    m_lineSelection = false;
    SetCaret(caret);
}

// ---- keys ------------------------------------------------------------------------------------------------------

void EditViewModel::BeginMove(bool shift)
{
    // With Shift, the anchor is set only if no selection is open, so that repeated moves extend
    // from the same place.
    if (shift) {
        if (!m_selection) {
            m_selection = true;
            m_lineSelection = false;
            m_anchor = m_caret;
        }
    } else {
        ClearSelection();
    }
}

// Returns true when the key was dealt with. Delete and Backspace leave before BeginMove(), because
// without Shift it would clear the selection they are meant to delete.
bool EditViewModel::Key(EditKey key, bool ctrl, bool shift)
{
    if (!m_lines)
        return false;
    const int last = LineCount() - 1;
    switch (key) {
    case EditKey::Shift:
        if (!m_selection) {
            m_selection = true;
            m_lineSelection = false;
            m_anchor = m_caret;
        }
        return true;
    case EditKey::Insert:
        g_EditOverwriteMode = !g_EditOverwriteMode;
        Touch(m_caret.line, m_caret.line);
        return true;
    case EditKey::Delete:
        DeleteKey(ctrl);
        return true;
    case EditKey::Backspace:
        BackspaceKey(ctrl);
        return true;
    default: break;
    }

    BeginMove(shift);
    const LineText& text = TextOf(m_caret.line);
    const int offset = OffsetOf(m_caret);
    switch (key) {
    case EditKey::Left:
        if (offset == 0) {
            if (m_caret.line > 0)
                SetCaret({LineEndColumn(m_caret.line - 1), m_caret.line - 1});
        } else {
            SetCaret(PosOfOffset(m_caret.line, ctrl ? EditPreviousTokenStart(text, offset)
                                                     : EditPreviousCharOffset(text, offset)));
        }
        break;
    case EditKey::Right:
        if (offset >= static_cast<int>(text.size())) {
            if (m_caret.line < last) {
                const int next = m_caret.line + 1;
                // Ctrl skips the indentation of the next line; a plain Right stops at its column
                // 0.
                SetCaret(PosOfOffset(next, ctrl ? EditFirstNonBlank(TextOf(next)) : 0));
            }
        } else {
            SetCaret(PosOfOffset(m_caret.line, ctrl ? EditNextTokenStart(text, offset)
                                                     : EditNextCharOffset(text, offset)));
        }
        break;
    case EditKey::Up:
    case EditKey::Down: {
        const int step = key == EditKey::Up ? -1 : 1;
        int line = m_caret.line + step;
        if (ctrl) {
            ScrollToLine(m_firstLine + step);
            line = std::clamp(m_caret.line, m_firstLine, m_firstLine + m_fullLines - 1);
        }
        line = std::clamp(line, 0, last);
        if (line != m_caret.line)
            SetCaret({EditSnapColumn(TextOf(line), m_preferredColumn, m_tabWidth), line}, true);
        break;
    }
    case EditKey::PageUp:
    case EditKey::PageDown: {
        // One line less than the page, so that a line of the old page stays in sight: 39 lines for
        // a page of 40. The caret moves by the same step, limited to the text.
        const int step = (key == EditKey::PageUp ? -1 : 1) * std::max(1, m_fullLines - 1);
        ScrollToLine(m_firstLine + step);
        const int line = std::clamp(m_caret.line + step, 0, last);
        SetCaret({EditSnapColumn(TextOf(line), m_preferredColumn, m_tabWidth), line}, true);
        break;
    }
    case EditKey::Home:
        if (ctrl) {
            SetCaret({0, 0});
        } else {
            const EditPos first = PosOfOffset(m_caret.line, EditFirstNonBlank(text));
            // Home goes to the first non-blank and, when already there, to column 0, so pressing
            // it again switches between the two.
            SetCaret(m_caret.column == first.column ? EditPos{0, m_caret.line} : first);
        }
        break;
    case EditKey::End:
        if (ctrl)
            SetCaret({LineEndColumn(last), last});
        else
            SetCaret({LineEndColumn(m_caret.line), m_caret.line});
        break;
    default: return false;
    }
    EnsureCaretVisible();
    return true;
}

// ---- bookmarks --------------------------------------------------------------------------------------------------

void EditViewModel::ToggleBookmark()
{
    if (!m_lines)
        return;
    // Flips the bookmark bit and leaves the other bits of the line's state alone.
    At(m_caret.line)->state ^= kLineBookmark;
    Touch(m_caret.line, m_caret.line);
}

void EditViewModel::ClearAllBookmarks()
{
    if (!m_lines)
        return;
    for (LineRecord& line : *m_lines)
        line.state &= ~kLineBookmark;
    TouchAll();
}

int EditViewModel::BookmarkLinesWhere(const std::function<bool(std::string_view)>& test)
{
    if (!m_lines)
        return 0;
    int count = 0;
    for (LineRecord& line : *m_lines)
        if (test(line.text)) {
            // Bookmarks are only added here. Lines that match count even if they already had one,
            // and marks on other lines remain.
            line.state |= kLineBookmark;
            ++count;
        }
    if (count > 0)
        TouchAll();
    return count;
}

void EditViewModel::NextBookmark()
{
    if (!m_lines)
        return;
    const int count = LineCount();
    LinePosition node = At(m_caret.line);
    int index = m_caret.line;
    // Starts on the line after the caret and wraps at the end. The last of the steps comes back to
    // the caret's own line, so a single bookmark there is found too.
    for (int step = 0; step < count; ++step) {
        ++node;
        ++index;
        if (node == m_lines->end()) {
            node = m_lines->begin();
            index = 0;
        }
        if (node->state & kLineBookmark) {
            SetCaretLine(index);
            return;
        }
    }
}

void EditViewModel::PreviousBookmark()
{
    if (!m_lines)
        return;
    const int count = LineCount();
    // From the caret line itself when the caret is past column 0, else from the line before it.
    LinePosition node = At(m_caret.line);
    int index = m_caret.line;
    // SetCaretLine() puts the caret at column 0, so the next call skips this line and goes on to
    // an earlier bookmark.
    if (m_caret.column > 0) {
        if (node->state & kLineBookmark) {
            SetCaretLine(index);
            return;
        }
    }
    for (int step = 0; step < count; ++step) {
        if (node == m_lines->begin()) {
            node = std::prev(m_lines->end());
            index = count - 1;
        } else {
            --node;
            --index;
        }
        if (node->state & kLineBookmark) {
            SetCaretLine(index);
            return;
        }
    }
}
