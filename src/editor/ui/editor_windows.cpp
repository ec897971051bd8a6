#include "editor/ui/editor_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>

#include "asm/chipbound/code_options.h"
#include "editor/document_host.h"
#include "editor/document_list.h"
#include "editor/ui/document_dialogs.h"
#include "editor/edit_document.h"
#include "editor/location_lists.h"
#include "platform/ascii.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/source_edits.h"
#include "editor/ui/source_jumps.h"
#include "platform/editor_services.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/document_frames.h"
#include "platform/ui/text_codec.h"
#include "platform/ui/ui_thread.h"

namespace {

// The dialogs a document asks for, owned by the main frame when no window has the focus; its saves go to the recent
// file list and the debug information of the last build knows its file.
class QtDocumentHost : public QtDocumentDialogs {
public:
    void DocumentSaved(const std::string& path) override { UiBarHost().AddRecentFile(path); }
    // The file's index in the last build's debug information, where the execution point is looked up.
    int ProjectIndexOfPath(const std::string& path) override
    {
        const EditorWindowLinks& links = EditWindowLinks();
        return links.projectIndexOfPath ? links.projectIndexOfPath(path) : QtDocumentDialogs::ProjectIndexOfPath(path);
    }

protected:
    QWidget* MainWindow() override { return UiBarHost().MainWindow(); }
};

// A line jumped to is shown with the text around it: one off screen or in the outer quarter of the window (at the
// bottom row, where scrolling it into view leaves it) comes to the middle.
void ShowWithContext(EditViewModel& model)
{
    const int rows = model.FullLines();
    const int line = model.Caret().line;
    const int edge = rows / 4;
    if (line < model.FirstLine() + edge || line > model.FirstLine() + rows - 1 - edge)
        model.ScrollToLine(std::max(0, line - rows / 2));
}

// A jump from an Output pane: the file in an editor window (opened when it is not yet), then its marked line.
class EditorLocationJumps : public LocationJumpHost {
public:
    void ShowLocation(const std::string& file, int line, int kind) override
    {
        CMEditView* view = AppActivateEditView(file);
        if (!view)
            return;
        EditGotoMarkedLine(view->Model(), line, kind);
        ShowWithContext(view->Model());
        view->Refresh();
    }
};

CMEditView* SourceWindowView(QWidget* focus);

// The editor's services with its windows: the build's target without a project is the source in the focused
// assembly source window (an untitled one saved first, under the name the user chooses); the rest is the editor's.
class WindowEditorServices : public IdeEditorServices {
public:
    IdeEditorServices* editor = nullptr;

    void CheckFilesChanged() override { editor->CheckFilesChanged(); }
    void RefreshProjectIndexes() override { editor->RefreshProjectIndexes(); }
    void ResetBuildLocations(int clearList) override { editor->ResetBuildLocations(clearList); }
    void WaitFindInFiles() override { editor->WaitFindInFiles(); }
    int MarkErrorLine(const std::string& file, int line) override { return editor->MarkErrorLine(file, line); }
    void TakeSourcePathFromActiveView(std::string& targetPath) override
    {
        CMEditView* view = SourceWindowView(QApplication::focusWidget());
        CMEditDoc* doc = view ? view->Document() : nullptr;
        if (!doc)
            return;
        if (doc->path().empty()) {
            if (!doc->DoSave(std::string()))
                return;
            view->Refresh();
        }
        targetPath = doc->path();
    }
    void ShowSourcePosition(uint32_t line, int fileIndex) override { EditShowSourcePosition(line, fileIndex); }
    void ShowFileLine(const std::string& path, int line) override { EditShowFileLine(path, line); }
    int ActivateFileView(const std::string& path) override { return AppActivateEditView(path) ? 1 : 0; }
    void RepaintMargins() override
    {
        EditRepaintAllMargins();
        // The listing shows the breakpoints of its source lines too.
        if (EditWindowLinks().marginsRepainted)
            EditWindowLinks().marginsRepainted();
    }
};

QtDocumentHost g_host;
WindowEditorServices g_windowEditor;
EditorLocationJumps g_jumps;
LocationJumpHost* g_jumpsBefore = nullptr;
DocumentHost* g_hostBefore = nullptr;
IdeEditorServices* g_editorBefore = nullptr;
bool g_installed = false;

// The editor window's frame: owns the document, asks before a modified document closes, and closes it.
class EditorFrame : public CChd2Frame {
public:
    explicit EditorFrame(std::unique_ptr<CMEditDoc> doc) : m_doc(std::move(doc))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        const EditorWindowLinks& links = EditWindowLinks();
        m_view = links.createView ? links.createView(m_doc.get(), this) : new CMEditView(m_doc.get(), this);
        setWidget(m_view);
        setWindowTitle(UiPathText(m_doc->shownTitle()));
        // The frame passes the focus on to its view at once: the view's focus is the frame's.
        m_view->installEventFilter(this);
    }
    ~EditorFrame() override
    {
        // The view goes before its document.
        delete m_view;
        m_view = nullptr;
        if (!m_closed)
            m_doc->OnCloseDocument();
    }
    CMEditView* View() const { return m_view; }
    bool SaveModified() override { return m_closed || EditAskSaveModified(*m_doc); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_view && e->type() == QEvent::FocusIn)
            NoteViewFocus(m_view);
        return CChd2Frame::eventFilter(watched, e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        if (!m_closed && !EditAskSaveModified(*m_doc)) {
            e->ignore();
            return;
        }
        if (!m_closed) {
            m_closed = true;
            m_doc->OnCloseDocument();
        }
        CChd2Frame::closeEvent(e);
    }

private:

    std::unique_ptr<CMEditDoc> m_doc;
    CMEditView* m_view = nullptr;
    bool m_closed = false;
};

// The view of a source window when it has the focus (null for any other widget).
CMEditView* SourceWindowView(QWidget* focus)
{
    auto* view = qobject_cast<CMEditView*>(focus);
    return view && dynamic_cast<EditorFrame*>(view->parentWidget()) ? view : nullptr;
}

// An editor window of its own for a document, active, maximised or not by the active window before it.
void ShowInNewWindow(std::unique_ptr<CMEditDoc> doc)
{
    auto* sub = new EditorFrame(std::move(doc));
    UiBarHost().ShowDocumentWindow(*sub);
    sub->View()->setFocus();
}

// A new document is titled with the editor template's document name and the number of new documents so far.
constexpr char kUntitledName[] = "QUELT";
int g_untitledCount = 0;

}  // namespace

void InstallEditorServices()
{
    if (g_installed)
        return;
    g_installed = true;
    g_editorBefore = SetIdeEditorServices(nullptr);
    SetIdeEditorServices(g_editorBefore);
    EditorInstall();
    g_windowEditor.editor = &IdeEditor();
    SetIdeEditorServices(&g_windowEditor);
    // Worker threads that ask for the reload check get it run here, on the user-interface thread.
    EditSetUiThreadPoster([](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
    });
    g_hostBefore = SetDocumentHost(&g_host);
    g_jumpsBefore = SetLocationJumpHost(&g_jumps);
    // The code-option step writes its options into a source through the editor windows.
    g_CodeOptionServices.editSource = [](const SourceEditBatch& batch, std::string* error) {
        bool ok = false;
        RunOnUiThreadAndWait([&] { ok = EditorApplySourceEdits(batch, error); });
        return ok;
    };
}

void UninstallEditorServices()
{
    if (!g_installed)
        return;
    g_installed = false;
    SetDocumentHost(g_hostBefore);
    g_hostBefore = nullptr;
    SetLocationJumpHost(g_jumpsBefore);
    g_jumpsBefore = nullptr;
    SetIdeEditorServices(g_editorBefore);
    g_editorBefore = nullptr;
    EditSetUiThreadPoster({});
    g_CodeOptionServices.editSource = nullptr;
}

EditorWindowLinks& EditWindowLinks()
{
    static EditorWindowLinks links;
    return links;
}

CMEditView* EditFindDocumentView(const std::string& path)
{
    QMdiArea* area = UiBarHost().DocumentArea();
    if (!area || path.empty())
        return nullptr;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* view = qobject_cast<CMEditView*>(sub->widget()))
            if (view->Document() && AsciiEqualNoCase(view->Document()->path(), path))
                return view;
    return nullptr;
}

bool EditOpenDocumentWindow(const std::string& path)
{
    QMdiArea* area = UiBarHost().DocumentArea();
    if (!area)
        return false;
    if (CMEditView* view = EditFindDocumentView(path)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
            area->setActiveSubWindow(sub);
        view->setFocus();
        return true;
    }
    auto doc = std::make_unique<CMEditDoc>();
    if (!doc->Open(path))
        return false;
    ShowInNewWindow(std::move(doc));
    return true;
}

bool EditOpenNewDocumentWindow()
{
    if (!UiBarHost().DocumentArea())
        return false;
    auto doc = std::make_unique<CMEditDoc>();
    if (!doc->OnNewDocument())
        return false;
    doc->SetTitle(kUntitledName + std::to_string(++g_untitledCount));
    ShowInNewWindow(std::move(doc));
    return true;
}
