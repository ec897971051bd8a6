// The part of an editor view that needs no display: the caret and the selection over the document's lines, the
// scroll position in lines and columns, the navigation keys, typing in insert and overwrite mode, the edit
// primitives with the undo steps they write into the document's ring, undo and redo, the clipboard's texts, the
// drag-and-drop move and the bookmarks. The widget draws what this says and feeds it the keys, characters and
// mouse cells; it learns which rows to repaint from the damage this collects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/edit_document.h"
#include "editor/line_record.h"
#include "platform/command_ids.h"

// Insert (0) or overwrite (1) mode of every editor view; the Insert key toggles it.
extern int g_EditOverwriteMode;

// The keys the view handles itself; anything else is Other.
enum class EditKey {
    Other, Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete, Backspace, Tab, F2, F4, F6,
    Shift, A, C, F, H, V, X, Y, Z,
    // Keys that are swallowed and do nothing.
    Ignored,
};

// What a key does in the view: nothing (the key goes on to the window), a navigation or edit (done by
// EditViewModel::Key), a command routed as a menu command would be, or closing the view's window.
struct EditKeyAction {
    enum Kind { NotHandled, Handled, Command, CloseWindow } kind = NotHandled;
    int command = 0;
};
// The mapping of a key with the Ctrl and Shift states (Ctrl shortcuts first, then the editing keys).
EditKeyAction EditTranslateKey(EditKey key, bool ctrl, bool shift);

// A position in the text: column (cells) and line (0-based).
struct EditPos {
    int column = 0;
    int line = 0;
    friend bool operator==(const EditPos&, const EditPos&) = default;
    bool operator<(const EditPos& o) const { return line != o.line ? line < o.line : column < o.column; }
};

class EditViewModel {
public:
    // Attaches to a document once it has been created or loaded (tab width non-zero); false until then, and the
    // model then has no lines and ignores everything.
    bool Attach(CMEditDoc* doc);
    bool Attached() const { return m_lines != nullptr; }
    CMEditDoc* Document() const { return m_doc; }
    const CLineList* Lines() const { return m_lines; }
    int LineCount() const { return m_lines ? static_cast<int>(m_lines->size()) : 0; }
    const LineRecord& Line(int index);
    int TabWidth() const { return m_tabWidth; }
    bool Editable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }

    // ---- layout and scrolling ----
    // The cells that fit: full columns and lines (rounded down, full lines at least 1).
    void SetPageSize(int fullColumns, int fullLines);
    int FullLines() const { return m_fullLines; }
    int FullColumns() const { return m_fullColumns; }
    int FirstLine() const { return m_firstLine; }
    int FirstColumn() const { return m_firstColumn; }
    // Sets the first line (clamped to 0..last line) or the first column (0..1024).
    void ScrollToLine(int line);
    void ScrollToColumn(int column);
    // Lines per vertical scroll unit: 1, or (last line index >> 15) + 1 from 32,768 lines on.
    int ScrollScale() const;
    // Caret line above the view: first line; below the last full line: last full line; likewise for columns.
    void EnsureCaretVisible();
    // The caret to a line's column 0, centred in the view when it was off screen.
    void SetCaretLine(int line);
    // 1-based line: caret to its column 0 (clamped to the last line), selection off, scrolled into view.
    void GotoLine(int line);
    // The first line whose number is `number`; false when none.
    bool GotoSourceLine(int number);
    // Caret, anchor and scroll to the top, selection off, cache empty (after a reload).
    void ResetPosition();

    // ---- caret and selection ----
    EditPos Caret() const { return m_caret; }
    bool LineSelection() const { return m_lineSelection; }
    bool HasSelection() const;  // active and not empty
    // The selection's ordered ends (whole lines in line-selection mode: from column 0 of the first to the end of
    // the last); false without a selection.
    bool SelectionRange(EditPos* start, EditPos* end);
    // The selected cells of a row: [from, to), to = INT_MAX for the rest of the row; false when none.
    bool SelectedCells(int line, int* from, int* to);
    void ClearSelection();
    void SelectAll();
    // The caret to a cell (snapped to a character start, or to the line's end; below the last line: the end of
    // the last line). extend: the selection runs from the anchor; else it starts here.
    void ClickAt(int column, int line, bool extend);
    // Whole lines from the anchor line to `line` (a click or drag in the margin).
    void SelectLines(int line, bool extend);
    // The word under the caret selected; the word's text returned.
    std::string SelectWordAtCaret();
    std::string WordAtCaret();
    // The word under a cell of the text (empty over blanks or past the line's end) and the column where it ends;
    // the caret stays.
    std::string WordAtCell(int column, int line, int* endColumn);
    bool InSelection(int column, int line);
    // The searches' hold on the caret: a selection from `anchor` to `caret` (none when they are equal), the caret
    // at `caret`, without scrolling.
    void SelectRange(EditPos anchor, EditPos caret);

    // ---- keys and typing ----
    // A navigation or edit key (EditTranslateKey said Handled). Returns true when the key was used.
    bool Key(EditKey key, bool ctrl, bool shift);
    // One byte of typed text (a double-byte character comes as two); control characters other than tab, CR and
    // the Shift+Tab move are ignored.
    void TypeChar(unsigned char c, bool shift = false);

    // ---- commands ----
    std::string SelectionText();
    // Cut: the selection's text, deleted as one step; empty when nothing was selected or the view is read-only.
    std::string Cut();
    void Paste(std::string_view text);
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // Moves the selection to the cell (a drop inside this view): one step that undo puts back. A drop inside
    // the selection itself does nothing. The moved text ends up selected.
    void MoveSelectionTo(int column, int line);
    // Inserts dropped text at the cell as one replace step; it ends up selected.
    void DropText(int column, int line, std::string_view text);
    // The code generator's and code-option writer's insert at a 1-based line: mode 0 a new line before it, 1 the
    // line's text replaced, 2 the text as it stands.
    void InsertAtLine(int line, std::string_view text, int mode);

    // ---- edit primitives (the undo records hold what they need to be repeated and inverted) ----
    // Inserts at the caret; CR or CR LF break lines, a LF alone stays inside a line. The caret ends after it.
    void InsertText(std::string_view text);
    // Removes from the caret as many characters and line breaks as `text` holds.
    void DeleteBlock(std::string_view text);
    // The selection's text (CR LF between lines) into the scratch text; with del the selection is removed and the
    // caret left at its start.
    void TakeSelection(bool del);
    const std::string& Scratch() const { return m_scratch; }
    // Replaces `length` bytes at a byte offset of a line by a text without line breaks; no undo step is written
    // (the caller writes it). Returns the position after the new text.
    EditPos ReplaceInLine(int line, int offset, int length, std::string_view text);

    // ---- bookmarks ----
    void ToggleBookmark();
    void ClearAllBookmarks();
    void NextBookmark();
    void PreviousBookmark();
    // Sets the bookmark of every line whose text passes the test (Mark All); returns how many lines passed.
    int BookmarkLinesWhere(const std::function<bool(std::string_view)>& test);

    // ---- repaint ----
    // The rows (lines) that changed since the last call: [first, last]; last = INT_MAX to the end; all when the
    // scroll position moved. Returns false when nothing changed.
    struct Damage {
        int first = 0;
        int last = -1;
        bool all = false;
    };
    Damage TakeDamage();
    // The position to show in the status bar changed.
    bool TakeCaretMoved();

private:
    LinePosition At(int index);
    LineText& TextOf(int index) { return At(index)->text; }
    int OffsetOf(EditPos p);
    EditPos PosOfOffset(int line, int offset);
    int LineEndColumn(int line);
    void SetCaret(EditPos p, bool keepPreferred = false);
    void Touch(int first, int last);
    void TouchAll() { m_damage.all = true; }
    void BeginMove(bool shift);
    // The word around the caret: byte offsets of its start and end in the caret line.
    void WordBounds(int* start, int* end);
    void WordBoundsAt(EditPos at, int* start, int* end);
    void Rescan(int line, int extraLines);
    void MovedCaret();
    // Edits on the list at a position; each returns the position after the change.
    EditPos RawInsert(EditPos at, std::string_view text);
    void RawDelete(EditPos from, EditPos to);
    std::string RawText(EditPos from, EditPos to);
    EditPos EndOfText(EditPos at, std::string_view text);
    void Push(int type, EditPos at);
    void Apply(const UndoRecord& record, bool undo);
    void TypeOne(std::string_view character, int type);
    // Deletes a non-empty selection as one step; false when there is none.
    bool DeleteSelectionStep();
    // Delete and Backspace: a selection goes as one step (null then); otherwise the record to fill, old text
    // emptied. Null as well in a read-only view.
    UndoRecord* BeginDeleteKey();
    void DeleteKey(bool ctrl);
    void BackspaceKey(bool ctrl);
    void Enter();
    void ReplaceSelectionWith(std::string_view text);

    CMEditDoc* m_doc = nullptr;
    CLineList* m_lines = nullptr;
    bool m_editable = true;
    int m_tabWidth = 8;
    int m_fullColumns = 80;
    int m_fullLines = 25;
    int m_firstLine = 0;
    int m_firstColumn = 0;
    EditPos m_caret;
    EditPos m_anchor;
    bool m_selection = false;
    bool m_lineSelection = false;
    int m_preferredColumn = 0;
    int m_cachedIndex = -1;
    LinePosition m_cachedNode;
    int m_dbcsState = 0;  // 0 none; 1 a lead byte typed; 2 the same over a selection
    unsigned char m_leadByte = 0;
    std::string m_scratch;
    Damage m_damage;
    bool m_caretMoved = false;
};

// The code-option writer's and the code generator's entry: EditViewModel::InsertAtLine on the view.
void EditInsertLineAt(EditViewModel& view, int line, std::string_view text, int mode);
