/*
 * Creates the memory and disassembly views, saves their layout state and opens files in dump or
 * editor windows. UiInstallDebugViewHooks joins the views to the bar host, which the hooks look up
 * only when called. DbgOpenMemDumpWindow reuses a window already showing the file, or gives a new
 * document to a MemDumpFrame. EditReopenViewAs builds on the same opening path to swap a file's
 * window for one of the other kind.
 */
#include "debugger/ui/debug_views.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

#include "chip/chip_record.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/target_values_pages.h"
#include "debugger/ui/debug_bars.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/disassembly_view.h"
#include "debugger/ui/mem_dump_view.h"
#include "editor/edit_document.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"
#include "platform/archive.h"
#include "platform/ascii.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/document_frames.h"
#include "platform/ui/text_codec.h"

namespace {

// The data callbacks of the Memory bar's pages, in the order of its page rows.
constexpr DbgPageDataFn kMemoryPageCallbacks[] = {DbgMemWndPageData,     DbgMemWndPageData,
                                                  DbgLcdPageData,        DbgRamWindow0PageData,
                                                  DbgRamWindow1PageData, DbgRomPageData};

// The window of a binary file's document: owns the document, which goes after its view.
class MemDumpFrame : public CChildFrame {
public:
    explicit MemDumpFrame(std::unique_ptr<MemDumpDoc> doc) : m_doc(std::move(doc))
    {
        // Closing the window destroys the frame, and with it the view and the document.
        setAttribute(Qt::WA_DeleteOnClose);
        m_view = new MemDump(m_doc.get(), this);
        setWidget(m_view);
        setWindowTitle(UiPathText(m_doc->Title()));
    }
    ~MemDumpFrame() override
    {
        // The view points into the document, so it goes first. Left to Qt, it would be deleted as
        // a child in the base destructor, after m_doc is already gone.
        delete m_view;
        m_view = nullptr;
        m_doc->OnCloseDocument();
    }
    MemDump* View() const { return m_view; }

private:
    std::unique_ptr<MemDumpDoc> m_doc;
    MemDump* m_view = nullptr;
};

// Climbs from the view itself through its parents; a view outside any document window gives null.
QMdiSubWindow* FrameOfView(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

// Paths are compared without regard to ASCII case, so one file spelled two ways still finds its
// window.
MemDump* FindDumpView(QMdiArea& area, const std::string& path)
{
    for (QMdiSubWindow* sub : area.subWindowList())
        if (auto* view = qobject_cast<MemDump*>(sub->widget()))
            if (view->Document() && AsciiEqualNoCase(view->Document()->Path(), path))
                return view;
    return nullptr;
}

std::string PathOfView(QWidget* view)
{
    if (auto* dump = qobject_cast<MemDump*>(view))
        return dump->Document() ? dump->Document()->Path() : std::string();
    if (auto* edit = qobject_cast<CMEditView*>(view))
        return edit->Document() ? edit->Document()->path() : std::string();
    return std::string();
}

}  // namespace

// The record indexes the callback table, so 2 gives the LCD page; a record outside 0 to 5 gives a
// dump with no callback.
QWidget* UiCreateMemoryPage(int record)
{
    const int count = static_cast<int>(std::size(kMemoryPageCallbacks));
    return new MemDump(record >= 0 && record < count ? kMemoryPageCallbacks[record] : nullptr);
}

QWidget* UiCreateDisassemblyView()
{
    return new DisView;
}

// Nothing is read or written outside bar mode 4, so a layout must be loaded in the same mode it
// was stored in to keep the archive in step. Loading writes straight into the model through the
// reference.
int DbgSerializeMemDumpState(QWidget* view, Archive& ar)
{
    auto* dump = qobject_cast<MemDump*>(view);
    if (UiBarHost().BarMode() != 4 || !dump)
        return 1;
    std::int32_t& word = dump->Model().HorzScrollWord();
    if (ar.IsStoring())
        ar << word;
    else
        ar >> word;
    return 1;
}

int DbgSerializeDisViewState(QWidget* view, Archive& ar)
{
    auto* dis = qobject_cast<DisView*>(view);
    if (UiBarHost().BarMode() != 4 || !dis)
        return 1;
    // Archived through a 32-bit local, so the stored size does not depend on the field's own type.
    std::int32_t word = dis->State().showCodeWords;
    if (ar.IsStoring()) {
        ar << word;
    } else {
        ar >> word;
        dis->State().showCodeWords = word;
    }
    return 1;
}

void UiInstallDebugViewHooks()
{
    DebugViewHooks& views = DbgViewHooks();
    views.isDocked = [](QWidget* view) { return UiBarHost().IsViewBarDocked(view); };
    views.toggleDocking = [](QWidget* view) { UiBarHost().ToggleViewBarDocking(view); };
    views.hideBar = [](int bar) { UiBarHost().ShowBar(bar, 0); };
    views.redrawDebugBars = [] { UiRedrawDebugBars(); };
    views.showCaretPosition = [](int column, int line) { UiBarHost().ShowCaretPosition(column, line); };
    views.reopenViewAs = [](QWidget* view, const std::string& extension) { EditReopenViewAs(view, extension); };

    DebugPageHooks& pages = UiDebugPageHooks();
    pages.reloadMemory = [](QWidget* view) {
        if (auto* dump = qobject_cast<MemDump*>(view))
            dump->ReloadFromSource();
    };
    pages.showDisassemblyAtPc = [] {
        if (UiBarHost().Bar(DockBar::Disassembly))
            DbgShowDisassemblyAtPc(qobject_cast<DisView*>(UiBarHost().BarView(DockBar::Disassembly)));
    };
    pages.refreshDisassembly = [] { DbgRefreshDisassemblyView(); };
}

bool DbgOpenMemDumpWindow(const std::string& path)
{
    QMdiArea* documents = UiBarHost().DocumentArea();
    if (!documents)
        return false;
    QMdiArea& area = *documents;
    if (MemDump* view = FindDumpView(area, path)) {
        if (QMdiSubWindow* sub = FrameOfView(view))
            area.setActiveSubWindow(sub);
        view->setFocus();
        return true;
    }
    auto doc = std::make_unique<MemDumpDoc>();
    // On failure the document is freed here and no window has been created yet.
    if (!doc->OnOpenDocument(path))
        return false;
    auto* sub = new MemDumpFrame(std::move(doc));
    UiBarHost().ShowDocumentWindow(*sub);
    sub->View()->setFocus();
    return true;
}

// The given extension decides, not the path's own, so the same file can open as a dump or as text.
bool AppOpenDocumentByExtension(const std::string& path, const std::string& extension)
{
    if (AsciiEqualNoCase(extension, kMemDumpExtension))
        return DbgOpenMemDumpWindow(path);
    return EditOpenDocumentWindow(path);
}

void EditReopenViewAs(QWidget* view, const std::string& extension)
{
    QMdiSubWindow* old = FrameOfView(view);
    const std::string path = PathOfView(view);
    QMdiArea* area = UiBarHost().DocumentArea();
    if (!old || path.empty() || !area)
        return;
    // The new window is opened before the old one is closed, so a failed open leaves the user's
    // window in place.
    const QRect place = old->geometry();
    if (!AppOpenDocumentByExtension(path, extension))
        return;
    QMdiSubWindow* fresh = area->activeSubWindow();
    // Reopening a dump as a dump only activates the existing window; closing it then would leave
    // the file with none.
    if (!fresh || fresh == old)
        return;
    if (!fresh->isMinimized() && !fresh->isMaximized())
        fresh->setGeometry(place);
    // Closed last, because a dump window deletes itself on close and takes `view` with it.
    old->close();
}
