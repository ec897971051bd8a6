// The document behind every source editor window: the text as line records, loading and saving byte for byte
// (protected sources through the password and the keystream), the modified state and title, the undo ring that
// the views fill, and the reload of files changed on disk. It needs no display: views attach through a small
// interface.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/line_record.h"

// Counts editor documents that are modified.
extern int g_ModifiedDocCount;

// One step of the undo ring (the views fill it).
struct UndoRecord {
    int type = 0;                     // kUndo...
    std::vector<uint32_t> positions;  // extra (column, line) pairs of types 11 and 12
    int column = 0;                   // caret column (cells) where the step applies
    int line = 0;                     // caret line (0-based)
    std::string text;                 // inserted text, or the removed text of a deletion
    std::string oldText;              // the text that the step replaced
    // Type 12 only, when a search without match case replaced texts that differ in case: the text that each
    // replacement replaced, in order (the first one's at column/line); empty when every one equals oldText.
    std::vector<std::string> oldTexts;
};

enum : int {
    kUndoTypedOther = 1, kUndoTypedSpace = 2, kUndoTypedTab = 3, kUndoTypedWord = 4, kUndoTypedDoubleByte = 5,
    kUndoLineSplit = 6, kUndoLinesJoined = 7, kUndoDeleteInLine = 8, kUndoDeleteSelection = 9, kUndoReplace = 10,
    kUndoMove = 11, kUndoReplaceAll = 12,
};

// The modified-state events.
enum : int {
    kDocEventTitle = 0, kDocEventEdited = 1, kDocEventBackToSaved = 2, kDocEventSavedInProject = 3,
    kDocEventSaved = 4, kDocEventFirstLoad = 5, kDocEventClosing = 6, kDocEventReloaded = 7,
};

class CMEditDoc;

// A view of a document, as the document sees it.
class EditDocumentView {
public:
    virtual ~EditDocumentView() = default;
    // The document was reloaded: caret, selection and scroll back to the top, repaint.
    virtual void OnDocumentReloaded() = 0;
    // Repaint.
    virtual void Invalidate() = 0;
};

class CMEditDoc {
public:
    static constexpr int kUndoCapacity = 1024;

    CMEditDoc();  // joins the list of open documents
    ~CMEditDoc();
    CMEditDoc(const CMEditDoc&) = delete;
    CMEditDoc& operator=(const CMEditDoc&) = delete;

    // ---- the framework's document operations ----
    // Stores the title used without a path and refreshes the shown title.
    void SetTitle(const std::string& title);
    bool OnNewDocument();
    // Loads or reloads; false (after the message) on failure, the document then as it was.
    bool OnOpenDocument(const std::string& path);
    // Writes; false (after the message) on failure, the file and the document's state then as they were.
    bool OnSaveDocument(const std::string& path);
    void OnCloseDocument();
    // Save, with the read-only checks and the Save As dialog.
    bool DoFileSave();
    // Saves under the name (the Save As dialog when it is empty) and takes it as the document's path.
    bool DoSave(const std::string& path);
    // Opens a file into a new document as the framework does: OnOpenDocument, then the path.
    bool Open(const std::string& path);

    void SetModifiedState(int event);
    void RenumberLines();

    // ---- the undo ring ----
    // The record that the next step writes (the caller fills its texts first).
    UndoRecord& CurrentUndoRecord();
    // Stores the caret position into the current record and advances the ring.
    void PushUndo(int type, int column, int line);
    // Steps back (undo) or forward (redo) and applies the record through `apply`; false at the ring's ends.
    bool Undo(const std::function<void(const UndoRecord&, bool undo)>& apply);
    bool Redo(const std::function<void(const UndoRecord&, bool undo)>& apply);
    // The newest undoable record, for a typing step that grows it instead of writing a new one; null when there
    // is none or when the file was loaded or saved after it (a grown step would then cross the saved state).
    // Whatever could be redone is dropped, as a new step would drop it.
    UndoRecord* GrowNewestUndoRecord();
    bool CanUndo() const { return m_undoCurrent != m_undoFirst; }
    bool CanRedo() const { return m_undoCurrent != m_undoEnd; }
    int undoFirst() const { return m_undoFirst; }
    int undoEnd() const { return m_undoEnd; }
    int undoCurrent() const { return m_undoCurrent; }
    int undoSaved() const { return m_undoSaved; }

    // ---- views ----
    void AddView(EditDocumentView* view);
    void RemoveView(EditDocumentView* view);
    void InvalidateViews();

    // ---- reload ----
    // Reloads when the file's modification time changed (asking when the document is modified).
    void ReloadIfChanged();

    // ---- state ----
    CLineList& lines() { return m_lines; }
    const CLineList& lines() const { return m_lines; }
    const std::string& path() const { return m_path; }
    void SetPathName(const std::string& path);
    const std::string& shownTitle() const { return m_shownTitle; }
    bool IsModified() const { return m_modified; }
    int tabWidth() const { return m_tabWidth; }
    uint32_t checkValue() const { return m_checkValue; }
    int projectIndex() const { return m_projectIndex; }
    void SetProjectIndex(int index) { m_projectIndex = index; }
    bool InProject() const { return m_projectIndex != -1; }
    int nextLineNumber() const { return m_nextLineNumber; }
    int64_t fileTime() const { return m_fileTime; }
    // How a plain file is written: the line end between lines (the file's own first line end when it was
    // opened, LF for a new document), and whether the last line gets one too (as the file's did; a new document:
    // yes). A protected source is always written in its own format.
    const std::string& lineEnd() const { return m_lineEnd; }
    bool finalLineEnd() const { return m_finalLineEnd; }
    int64_t declinedTime() const { return m_declinedTime; }

private:
    void RefreshTitle();
    // Asks for the password of a new protected source; false when the user cancelled.
    bool AskNewPassword(uint32_t* check);
    // The text of the file as it will be written (before a protected source's scrambling).
    std::string BodyBytes(bool protectedSource) const;

    CLineList m_lines;
    int m_tabWidth = 0;
    int m_colourSet = 0;
    int m_keywordSet = 0;
    uint32_t m_checkValue = 0;
    int m_projectIndex = -1;
    int m_nextLineNumber = 0;
    int m_undoFirst = 0;
    int m_undoEnd = 0;
    int m_undoCurrent = 0;
    int m_undoSaved = 0;
    // The ring's records, made as the steps first reach them: most documents are opened, read and closed
    // without an edit, and the ring's full size is only for the ones edited at length. A deque, so that a record
    // handed out stays where it is while the ring grows behind it.
    std::deque<UndoRecord> m_undo;
    std::string m_untitledTitle;
    std::string m_path;
    std::string m_shownTitle;
    bool m_modified = false;
    std::string m_lineEnd = "\n";
    bool m_finalLineEnd = true;
    int64_t m_fileTime = -1;      // modification time (ns) when last loaded or saved
    int64_t m_declinedTime = -1;  // the time for which the user last refused a reload
    std::vector<EditDocumentView*> m_views;
};

// The modification time of a file in nanoseconds; -1 when it cannot be read.
int64_t EditFileTime(const std::string& path);
