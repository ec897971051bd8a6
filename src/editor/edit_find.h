// Find and Replace on an editor view: the search state that the view keeps between the presses of a dialog's
// buttons, the search itself (down or up from the caret, wrapping once around the document), the replacement of
// the selected match and Replace All as one undo step, Mark All, and the placing of a found match clear of the
// dialog. It needs no display: the dialogs hand in their texts, flags and the cells they cover.
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "editor/edit_view_model.h"
#include "editor/find_match.h"

// The options shared by Find, Replace and Find in Files, kept for the run of the program.
extern int g_FindMatchCase;       // initially 0
extern int g_FindWholeWord;       // initially 0
extern int g_FindDirectionDown;   // Find only; initially 1
// The result bits of the last Find dialog (kFind... below).
extern int g_FindDialogResult;

// Find flags: the request of one button press.
enum : int {
    kFindOk = 0x001,             // the dialog ended with OK
    kFindMarkAll = 0x002,        // Mark All
    kFindWholeWord = 0x004,      // match whole word only
    kFindMatchCase = 0x008,      // match case
    kFindDown = 0x010,           // search towards the end
    kFindFromButton = 0x020,     // Find: the search comes from a dialog button; Replace: Whole file chosen
    kFindReplaceDialog = 0x080,  // the request comes from the Replace dialog
    kFindReplaceOne = 0x100,     // replace the current match
    kFindReplaceAll = 0x200,     // replace all
    kFindRestart = 0x400,        // a new search: text, replacement or direction changed, or the dialog's first
};

// The cells of the view that a dialog covers, in rows and columns of the visible page (row 0 is the first line
// shown, column 0 the first column shown).
struct EditCellRect {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
};

// Where a dialog must go so that it does not cover the found text, when scrolling cannot avoid it.
enum class EditDialogMove { None, ToTop, ToBottom };

// The search members of a view.
struct EditFindState {
    std::string findText;
    std::string replaceText;       // the view's scratch text while a replace runs
    // Where the search started: the line, and the byte offset in it before which a match on that line must end
    // once the search has wrapped (INT_MAX: anywhere on the line).
    int startColumn = INT_MAX;
    int startLine = 0;
    int wrapped = 0;
    bool hasDialog = false;        // a dialog is up whose cells the found text must keep clear of
    EditCellRect dialogCells;
    int flags = 0;
    // The selection as the Replace dialog opened, in byte positions: with "Selection" checked only matches inside
    // it are found and replaced.
    bool scopeCaptured = false;
    bool scoped = false;
    int scopeStartLine = 0, scopeStartOffset = 0, scopeEndLine = 0, scopeEndOffset = 0;
    // Replacements made by the current request: the first writes the undo step, the others grow it.
    int requestReplacements = 0;
    // Set when the view must move the dialog clear of the found text.
    EditDialogMove dialogMove = EditDialogMove::None;
};

// The search engine of one view.
class EditSearch {
public:
    EditSearch(EditViewModel& view, EditFindState& state) : m_view(view), m_state(state) {}

    // Searches from the caret in the direction of the flags and selects the match (the caret at its end). With
    // Replace All every match found is replaced at once. Returns true when a match was selected.
    bool FindNext(bool fromDialog);
    // Replaces the selection when it is exactly one match of the find text (Replace and Replace All only).
    // Returns true when it replaced.
    bool ReplaceSelection();

private:
    EditMatchOptions Options() const;
    // The match on a line starting from `from` (down) or ending by `from` (up); -1 when none.
    int MatchIn(std::string_view line, int from, bool down) const;
    bool InScope(int line, int offset, int length) const;
    // Replaces the match at (line, offset) by the replacement and writes or grows the undo step; the caret goes
    // after the new text.
    void ReplaceMatch(int line, int offset);
    // Keeps the start column in step with a replacement on the start line.
    void ShiftStart(int line, int offset, int oldLength, int newLength);
    void Show(int line, int offset, int length);

    EditViewModel& m_view;
    EditFindState& m_state;
};

// One press of a Find or Replace dialog button (or the request after Mark All's dialog): takes the texts into the
// view's state, restarts the search when the flags ask for it, replaces and searches. Reports "Finished searching
// find '%s'" when nothing more was found. Returns 1 when a match was found or something was replaced, else 0.
int EditRunFindRequest(EditViewModel& view, EditFindState& state, bool hasDialog, EditCellRect dialogCells,
                       const std::string& findText, const std::string& replaceText, int flags);

// Mark All: bookmarks every line that holds the text under the flags' options, then searches for the next match
// from the caret without a dialog; "Cannot find the string '%s'" when there is none. Returns 1 when a match was
// selected.
int EditMarkAll(EditViewModel& view, EditFindState& state, const std::string& findText, int flags);

// The initial find text of both commands: the selection when it lies within one line, else the word at the caret.
std::string EditInitialFindText(EditViewModel& view);
// Whether the Replace dialog opens with "Selection" checked: the selection spans lines or covers whole lines.
bool EditReplacePresetsSelection(EditViewModel& view);
// Keeps the selection as the scope of a Replace dialog that opens now (none without a selection).
void EditCaptureReplaceScope(EditViewModel& view, EditFindState& state);

// The caption of the searches' message boxes.
extern const char* const kFindCaption;
