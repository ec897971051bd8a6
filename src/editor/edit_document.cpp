/*
 * Loads, saves and tracks one editor document: its lines, modified state, undo ring and views. A
 * load builds a separate line list and swaps it in after success; a save composes the whole body,
 * writes it, and then updates the document. The undo ring drives the modified state: a step away
 * from the saved position reports an edit, a return to it reports the saved state, and
 * SetModifiedState turns such events into the flag, the title and counts shared by all documents.
 * OnOpenDocument and OnSaveDocument leave m_path alone; their callers set it afterwards.
 */
#include "editor/edit_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "asm/base/scr_format.h"
#include "editor/document_host.h"
#include "editor/document_list.h"
#include "editor/line_markers.h"
#include "editor/line_measure.h"
#include "editor/line_reader.h"
#include "editor/password.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"

int g_ModifiedDocCount = 0;

namespace {

bool IsProtectedSourcePath(const std::string& path)
{
    // The length test keeps size() - 4 from wrapping around for short paths.
    return path.size() > 3 && AsciiEqualNoCase(std::string_view(path).substr(path.size() - 4), ".SCR");
}

// What the loader carries from line to line: each line's text is kept in the list's arena, back to back with its
// neighbours, and the line is measured and numbered as it arrives (each line starts in the lexical state that the
// one above left), while its bytes are still at hand.
struct LoadSink {
    CLineList* lines;
    LineArena* arena;
    int tabWidth;
    uint32_t carried = 0;
    int number = 0;
};

void AppendLine(const char* text, size_t length, void* user)
{
    LoadSink& sink = *static_cast<LoadSink*>(user);
    // The record below borrows these bytes instead of owning them, so the arena has to live as
    // long as the lines do.
    const char* kept = sink.arena->KeepText(text, length);
    LineRecord& line =
        sink.lines->emplace_back(LineRecord{LineText::Borrow(kept, length), 0, sink.carried, ++sink.number});
    uint32_t s = sink.carried;
    line.width = EditMeasureLine(std::string_view(kept, length), &s, sink.tabWidth);
    // Only the lexical bits pass to the next line; whatever else the measuring left in s is
    // dropped.
    sink.carried = s & kLineLexMask;
}

// Closes the file on every way out of OnOpenDocument, including the refusals in the middle.
class FileCloser {
public:
    explicit FileCloser(std::FILE* f) : m_file(f) {}
    ~FileCloser()
    {
        if (m_file)
            std::fclose(m_file);
    }

private:
    std::FILE* m_file;
};

}  // namespace

// The modification time in nanoseconds, or -1 for an empty path or a failed stat; ReloadIfChanged
// takes a negative time as nothing to compare.
int64_t EditFileTime(const std::string& path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

CMEditDoc::CMEditDoc()
{
    EditRegisterDocument(this);
}

CMEditDoc::~CMEditDoc()
{
    EditUnregisterDocument(this);
}

void CMEditDoc::SetTitle(const std::string& title)
{
    m_untitledTitle = title;
    // SetModifiedState has no case for this event, so the call just rebuilds the shown title.
    SetModifiedState(kDocEventTitle);
}

void CMEditDoc::SetPathName(const std::string& path)
{
    m_path = path;
    RefreshTitle();
}

void CMEditDoc::RefreshTitle()
{
    m_shownTitle = m_path.empty() ? m_untitledTitle : AppPathFileName(m_path);
    if (m_modified)
        m_shownTitle += " *";
}

bool CMEditDoc::OnNewDocument()
{
    m_path.clear();
    m_modified = false;
    m_tabWidth = kEditDefaultTabWidth;
    m_nextLineNumber = 0;
    m_projectIndex = -1;
    m_checkValue = 0;
    m_lineEnd = "\n";
    m_finalLineEnd = true;
    m_undoFirst = m_undoEnd = m_undoCurrent = m_undoSaved = 0;
    m_lines.clear();
    // A document has at least one line, even when empty. This also makes a later OnOpenDocument on
    // the same object count as a reload.
    m_lines.push_back(LineRecord{});
    EditMeasureAllLines(m_lines, m_tabWidth);
    RefreshTitle();
    return true;
}

bool CMEditDoc::OnOpenDocument(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        AppMessageBox("Can't open the file " + path, kMbIconQuestion);
        return false;
    }
    FileCloser closer(f);

    uint32_t check = 0;
    ScrKey key;
    ScrHeader header;
    if (IsProtectedSourcePath(path)) {
        uint8_t head[kScrHeaderSize] = {};
        const size_t got = std::fread(head, 1, sizeof head, f);
        // The magic counts once two dwords were read; a header cut short after it is damaged.
        if (got >= 8 && ScrReadHeader(head, sizeof head, &header) == ScrStatus::Ok) {
            if (got == kScrHeaderSize) {
                check = header.CheckValue();
                // From here check is also the verdict, with 0 meaning refusal. A file marked
                // kNoPasswordCheck opens without a prompt, and equal header.a and header.b refuse
                // the file whatever its check value.
                if (header.a != header.b && check != kNoPasswordCheck) {
                    std::string answer;
                    if (!DocHost().AskString("Input your passwords", &answer) || EditHashPassword(answer) != check)
                        check = 0;
                }
                if (header.a == header.b)
                    check = 0;
            }
            // A header cut short is damaged: it is refused like a wrong password.
            if (check == 0) {
                AppMessageBox("Can't open the security file '" + path + "'", kMbIconQuestion);
                return false;
            }
            key = ScrDeriveKey(header.material, check);
        } else {
            // Without a valid header the file is read as plain text, so the bytes already taken
            // belong to the text and must be read again.
            std::rewind(f);
        }
    }

    // The new text is read aside first, so that a failed read leaves a reloaded document as it was.
    CLineList fresh;
    LoadSink sink{&fresh, &LineArenaOf(fresh), kEditDefaultTabWidth};
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0)
        sink.arena->ReserveText(static_cast<size_t>(st.st_size) + 1);
    EditLineEnds ends;
    const bool ok = check != 0 ? EditReadTextLines(f, key.bytes, kScrHeaderSize, AppendLine, &sink, &ends)
                               : EditReadTextLines(f, nullptr, 0, AppendLine, &sink, &ends);
    if (!ok) {
        AppMessageBox("Can't open the file " + path, kMbIconQuestion);
        return false;
    }

    m_checkValue = check;
    // The file is written back with the line ends it came with; one without any gets LF.
    m_lineEnd = ends.first.empty() ? "\n" : ends.first;
    m_finalLineEnd = ends.last;
    m_fileTime = EditFileTime(path);
    m_tabWidth = kEditDefaultTabWidth;
    m_colourSet = 0;
    m_keywordSet = 0;
    // Both OnNewDocument and a successful load leave at least one line, so an empty list means
    // that nothing was loaded before.
    const bool reload = !m_lines.empty();
    if (reload) {
        // The markers must leave the old lines while those are still in m_lines; they attach to
        // the new ones after the swap.
        EditDetachMarkers(m_lines, path);
        SetModifiedState(kDocEventReloaded);
    } else {
        SetModifiedState(kDocEventFirstLoad);
    }
    // With first equal to end there is nothing to undo or redo, and with saved equal to current
    // the loaded text counts as saved. Old records stay in m_undo and are reused.
    m_undoFirst = m_undoEnd = m_undoCurrent = m_undoSaved = 0;
    // The lines came measured and numbered from the file.
    m_lines.swap(fresh);
    // An empty file yields no lines; it gets one with number 1, which makes the next number 2.
    if (m_lines.empty())
        m_lines.push_back(LineRecord{{}, 0, 0, 1});
    m_nextLineNumber = static_cast<int>(m_lines.size()) + 1;
    m_projectIndex = DocHost().ProjectIndexOfPath(path);
    EditAttachAllMarkers(m_lines, path);
    // The views are told last, when lines, numbers, project index and markers already belong to
    // the new text.
    if (reload) {
        for (EditDocumentView* view : m_views)
            view->OnDocumentReloaded();
    }
    return true;
}

bool CMEditDoc::Open(const std::string& path)
{
    if (!OnOpenDocument(path))
        return false;
    SetPathName(path);
    return true;
}

// Repeats until both entries agree or either prompt is cancelled; *check is written only on
// success, so a cancelled save keeps its value.
bool CMEditDoc::AskNewPassword(uint32_t* check)
{
    for (;;) {
        std::string first, second;
        if (!DocHost().AskString("Input new passwords", &first))
            return false;
        if (!DocHost().AskString("Input again", &second))
            return false;
        if (AsciiEqualNoCase(first, second)) {
            *check = EditHashPassword(first);
            return true;
        }
        AppMessageBox("The passwords is not equal", kMbIconWarning);
    }
}

std::string CMEditDoc::BodyBytes(bool protectedSource) const
{
    // A protected source has its own format: CR LF after every line but the last, which gets one only when it
    // is empty. A plain file keeps its own line ends; its last line gets one as the file had it, and always when
    // it is an empty line after others (without it, loading would lose that line).
    const std::string& end = protectedSource ? std::string("\r\n") : m_lineEnd;
    std::string body;
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
        body += it->text;
        const bool last = std::next(it) == m_lines.end();
        // For a plain file with LF, the lines "a" and "b" give a, LF, b, and a closing LF if
        // m_finalLineEnd is set; "a" and an empty line give a, LF, LF either way.
        if (!last)
            body += end;
        else if (protectedSource ? it->text.empty() : m_finalLineEnd || (it->text.empty() && m_lines.size() > 1))
            body += end;
    }
    return body;
}

bool CMEditDoc::OnSaveDocument(const std::string& path)
{
    // Stays 0 for a name without the protected ending, so a protected document saved under such a
    // name is written as plain text and its stored check value becomes 0.
    uint32_t check = 0;
    if (IsProtectedSourcePath(path)) {
        check = m_checkValue;
        // Without a password the file would go out unprotected under a protected name: cancelling the prompt
        // cancels the save instead.
        if (check == 0 && !AskNewPassword(&check))
            return false;
    }

    AtomicFileWriter writer(path);
    if (!writer.Open()) {
        AppMessageBox(path + "\n\nThe file be opened by other process. You must save to a different filename.",
                      kMbIconWarning);
        return false;
    }
    const std::string body = BodyBytes(check != 0);
    if (check != 0) {
        std::mt19937 generator(static_cast<uint32_t>(std::time(nullptr)));
        std::vector<uint8_t> file;
        ScrEncode(reinterpret_cast<const uint8_t*>(body.data()), body.size(), check,
                  [&generator] { return static_cast<uint16_t>(generator()); }, &file);
        writer.Write(file.data(), file.size());
    } else {
        writer.Write(body);
    }
    if (!writer.Commit()) {
        AppMessageBox(path + "\n\nThe file could not be written (" + std::strerror(writer.error()) +
                          "); it is unchanged on disk.",
                      kMbIconWarning);
        return false;
    }

    // The document changes only from here on: a cancelled prompt or failed write returns earlier
    // and leaves it modified, with its old check value and undo position.
    m_checkValue = check;
    if (g_TrackLineEdits)
        m_projectIndex = DocHost().ProjectIndexOfPath(path);
    SetModifiedState(InProject() ? kDocEventSavedInProject : kDocEventSaved);
    // DoSave sets m_path after this call, so it still holds the previous name, and a difference
    // means a save under a new name. The markers of the old path are then exchanged for those of
    // the new one.
    if (path != m_path) {
        EditDetachMarkers(m_lines, m_path);
        EditAttachAllMarkers(m_lines, path);
        InvalidateViews();
    } else {
        // Needs the line numbers from before this save to relate old places to new ones, so
        // RenumberLines has to come after it.
        EditSyncLocationsAfterSave(m_lines, path, m_projectIndex, m_nextLineNumber);
    }
    m_undoSaved = m_undoCurrent;
    RenumberLines();
    // Recorded after the write, so that the next ReloadIfChanged does not take the document's own
    // save for an outside change.
    m_fileTime = EditFileTime(path);
    return true;
}

void CMEditDoc::OnCloseDocument()
{
    EditDetachMarkers(m_lines, m_path);
    SetModifiedState(kDocEventClosing);
}

bool CMEditDoc::DoSave(const std::string& path)
{
    // An empty path, as an untitled document has, leads to the Save As dialog. The new name and
    // the recent list follow only a successful write.
    std::string name = path;
    if (name.empty() && !DocHost().AskSaveFileName(&name))
        return false;
    if (!OnSaveDocument(name))
        return false;
    SetPathName(name);
    DocHost().DocumentSaved(name);
    return true;
}

bool CMEditDoc::DoFileSave()
{
    std::string name = m_path;
    // Each round tests the current name. The first read-only one can be declined in the message
    // box, later ones are just reported, and the loop ends with a save attempt or a cancelled
    // dialog.
    for (bool firstRound = true;; firstRound = false) {
        struct stat st;
        const bool exists = !name.empty() && stat(name.c_str(), &st) == 0;
        // The mode test finds files that nobody may write, even for root, whom access() may let
        // through; access() finds files that this user may not write.
        const bool readOnly = exists && ((st.st_mode & 0222) == 0 || access(name.c_str(), W_OK) != 0);
        if (!readOnly)
            return DoSave(name);
        if (firstRound) {
            if (AppMessageBox(name + "\n\nThe file is read-only. You must save to a different filename.",
                              kMbOkCancel | kMbIconWarning) == kIdCancel)
                return false;
        } else {
            AppMessageBox(name + "\nThe file exists and is read-only.\nPlease use a different name.", kMbIconWarning);
        }
        if (!DocHost().AskSaveFileName(&name))
            return false;
    }
}

void CMEditDoc::RenumberLines()
{
    int n = 0;
    for (LineRecord& line : m_lines)
        line.number = ++n;
    m_nextLineNumber = n + 1;
}

void CMEditDoc::SetModifiedState(int event)
{
    const bool inProject = InProject();
    switch (event) {
    case kDocEventEdited:
        ++g_ModifiedDocCount;
        // In a project an edit adds 2 and the return to the saved state takes 1 back, so the count
        // stays raised after an undo; elsewhere the 1 added here stays.
        g_BreakpointsUnbound += inProject ? 2 : 1;
        m_modified = true;
        break;
    case kDocEventBackToSaved:
        --g_ModifiedDocCount;
        if (inProject)
            --g_BreakpointsUnbound;
        m_modified = false;
        RenumberLines();
        break;
    case kDocEventSavedInProject:
    case kDocEventReloaded:
        if (inProject)
            g_SourcesEdited = 1;
        // A modified document was counted when its edit began. One without edits that is reloaded
        // or saved in a project is counted here instead, since its text on disk may be new.
        if (m_modified) {
            --g_ModifiedDocCount;
            m_modified = false;
        } else if (inProject) {
            ++g_BreakpointsUnbound;
            ++g_SavedEditCount;
        }
        break;
    case kDocEventSaved:
        if (m_modified) {
            --g_ModifiedDocCount;
            m_modified = false;
        }
        break;
    case kDocEventFirstLoad:
        m_modified = false;
        break;
    case kDocEventClosing:
        if (m_modified) {
            --g_ModifiedDocCount;
            if (inProject)
                --g_BreakpointsUnbound;
        }
        // Leaves m_modified as it is; only the shared counts give the document up.
        return;  // no title refresh
    default:
        break;
    }
    RefreshTitle();
}

UndoRecord& CMEditDoc::CurrentUndoRecord()
{
    // The ring advances one record at a time, so the current one is at most the first not made yet.
    if (static_cast<size_t>(m_undoCurrent) == m_undo.size())
        m_undo.emplace_back();
    return m_undo[static_cast<size_t>(m_undoCurrent)];
}

void CMEditDoc::PushUndo(int type, int column, int line)
{
    UndoRecord& record = CurrentUndoRecord();
    record.type = type;
    record.column = column;
    record.line = line;
    // Ring records are reused, so leftovers of an earlier edit are cleared. The types excepted
    // here and below keep what the record already holds.
    if (type != kUndoMove && type != kUndoReplaceAll)
        record.positions.clear();
    if (type != kUndoReplaceAll)
        record.oldTexts.clear();
    if (g_SourcesEdited == 0 && InProject())
        g_SourcesEdited = 1;
    // Leaving the saved position is what makes the document modified, so this test must precede
    // the advance. Further edits do not match and are not counted twice.
    if (m_undoCurrent == m_undoSaved)
        SetModifiedState(kDocEventEdited);
    m_undoCurrent = (m_undoCurrent + 1) % kUndoCapacity;
    // The slot of the saved state is being overwritten. Saved at 5, undone to 4, then edited:
    // current is 5 again but the text differs, so no position counts as saved until the next save.
    if (m_undoCurrent == m_undoSaved)
        m_undoSaved = -1;
    // A new edit discards everything that could be redone. A full ring drops its oldest record,
    // and as first equal to end means empty, it holds at most kUndoCapacity - 1 records.
    m_undoEnd = m_undoCurrent;
    if (m_undoFirst == m_undoEnd)
        m_undoFirst = (m_undoFirst + 1) % kUndoCapacity;
}

UndoRecord* CMEditDoc::GrowNewestUndoRecord()
{
    // Refuses when there is no record, and at the saved position, where growing a record would
    // change the text without the document becoming modified.
    if (m_undoCurrent == m_undoFirst || m_undoCurrent == m_undoSaved)
        return nullptr;
    m_undoEnd = m_undoCurrent;
    return &m_undo[static_cast<size_t>((m_undoCurrent + kUndoCapacity - 1) % kUndoCapacity)];
}

bool CMEditDoc::Undo(const std::function<void(const UndoRecord&, bool)>& apply)
{
    if (m_undoCurrent == m_undoFirst)
        return false;
    if (m_undoCurrent == m_undoSaved)
        SetModifiedState(kDocEventEdited);
    if (g_SourcesEdited == 0 && InProject())
        g_SourcesEdited = 1;
    // Adding the capacity keeps the remainder from going negative: from 0 the step back lands on
    // kUndoCapacity - 1.
    m_undoCurrent = (m_undoCurrent + kUndoCapacity - 1) % kUndoCapacity;
    if (apply)
        apply(m_undo[static_cast<size_t>(m_undoCurrent)], true);
    // Must follow apply, because the event renumbers the lines and they have to be the restored
    // ones.
    if (m_undoCurrent == m_undoSaved)
        SetModifiedState(kDocEventBackToSaved);
    return true;
}

bool CMEditDoc::Redo(const std::function<void(const UndoRecord&, bool)>& apply)
{
    if (m_undoCurrent == m_undoEnd)
        return false;
    if (m_undoCurrent == m_undoSaved)
        SetModifiedState(kDocEventEdited);
    if (g_SourcesEdited == 0 && InProject())
        g_SourcesEdited = 1;
    // The record at the current position is the one to repeat, so it is applied before the
    // advance, whereas Undo steps back first.
    if (apply)
        apply(m_undo[static_cast<size_t>(m_undoCurrent)], false);
    m_undoCurrent = (m_undoCurrent + 1) % kUndoCapacity;
    if (m_undoCurrent == m_undoSaved)
        SetModifiedState(kDocEventBackToSaved);
    return true;
}

void CMEditDoc::AddView(EditDocumentView* view)
{
    if (view != nullptr)
        m_views.push_back(view);
}

void CMEditDoc::RemoveView(EditDocumentView* view)
{
    std::erase(m_views, view);
}

void CMEditDoc::InvalidateViews()
{
    for (EditDocumentView* view : m_views)
        view->Invalidate();
}

void CMEditDoc::ReloadIfChanged()
{
    const int64_t time = EditFileTime(m_path);
    // Any other time counts as a change, even an earlier one. A deleted file or an untitled
    // document gives -1 and is left alone.
    if (time < 0 || time == m_fileTime)
        return;
    if (m_modified) {
        if (time == m_declinedTime)
            return;
        const int answer = AppMessageBox(m_path +
                                             "\n\nThis file has been modified outside of the source editor,\n"
                                             "Do you want to reload it and lose the changes made\n"
                                             "in the source editor ?",
                                         kMbYesNo | kMbIconQuestion);
        if (answer != kIdYes) {
            // Remembers the refused version, so the question returns only when the file's time
            // changes again.
            m_declinedTime = time;
            return;
        }
    } else {
        AppMessageBox(m_path + "\n\nThis file has been modified outside of the source editor, Now will be reload.",
                      kMbIconInformation);
    }
    // A failed load keeps the old text and the old m_fileTime, so the next check finds the
    // difference again.
    OnOpenDocument(m_path);
}
