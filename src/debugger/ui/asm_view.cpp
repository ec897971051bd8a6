/*
 * Extends the source editor view with debugger and assembler commands and a right-button menu. The
 * constructor registers each command with a handler and an enabling rule in m_sourceCommands,
 * which is asked before the base class. ShowContextMenu records whether a symbol is on offer and
 * where it is defined; the menu's enabling rules and GoToDefinition then work from that record.
 * The key and context menu events lead to the same menu, placed at the caret or at the mouse.
 */
#include "debugger/ui/asm_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <memory>

#include "asm/base/asm_globals.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "debugger/data_tip_text.h"
#include "debugger/frame_notify.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/run_control.h"
#include "debugger/ui/debug_bars.h"
#include "debugger/ui/debug_views.h"
#include "editor/code_generator.h"
#include "platform/app_popup.h"
#include "platform/ascii.h"
#include "platform/command_ids.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "platform/ui/bar_host.h"

// When set, this shows the menu in place of QMenu::exec and returns the chosen action, or null for
// none.
std::function<QAction*(QMenu& menu, QPoint globalPos)> CAsmView::s_execMenu;

namespace {

// The keys that open the right-button menu at the caret: the menu key, and Shift+F10.
bool IsMenuKey(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Menu)
        return true;
    // Other modifiers, such as the keypad flag, are masked out so that they do not spoil the
    // comparison.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier;
}

// While the code generator runs: input to every window is refused (not queued for later), everything else,
// painting among it, goes on.
class RefuseInput : public QObject {
protected:
    // Installed on the application object, the filter sees the events of every object in the GUI
    // thread before their receivers do. Returning true drops the event.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close: return true;
        default: return QObject::eventFilter(watched, e);
        }
    }
};

// The code generator's wait: the windows keep painting and take no input until the generator has ended.
void EditPaintWhileWaiting()
{
    // Kept for the process's life: a static object would be destroyed after the application object.
    static RefuseInput* const filter = new RefuseInput;
    qApp->installEventFilter(filter);
    // Takes input from the queue so that the filter can drop it; with ExcludeUserInputEvents it
    // would stay queued and arrive after the wait. The call handles events for at most about 10
    // ms, and the filter is in place only for that time.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->removeEventFilter(filter);
}

}  // namespace

CAsmView::CAsmView(CMEditDoc* doc, QWidget* parent) : CMEditView(doc, parent)
{
    InstallSourceCommands();
}

CAsmView::~CAsmView() = default;

void CAsmView::InstallSourceCommands()
{
    const auto idle = [] { return g_TargetBusy.load() == 0; };
    m_sourceCommands.On(
        kCmdDebugRunToCursor, [this](int) { RunToCursor(); },
        [idle](CmdUI& ui) { ui.enabled = g_LastBuildOk && idle(); });
    m_sourceCommands.On(
        kCmdDebugPcToCursor, [this](int) { PcToCursor(); },
        [idle](CmdUI& ui) { ui.enabled = g_LastBuildOk && idle() && g_RunState.load() != kRunTrace; });
    m_sourceCommands.On(
        kCmdAsmGenerateCode, [this](int) { GenerateCode(); }, [idle](CmdUI& ui) { ui.enabled = idle(); });
    m_sourceCommands.On(
        kCmdBuildCompileActive, [this](int) { Assemble(); }, [idle](CmdUI& ui) { ui.enabled = idle(); });
    m_sourceCommands.On(
        kCmdAsmGoToDefinition, [this](int) { GoToDefinition(); },
        [this](CmdUI& ui) {
            // Position 0 means that no definition was found, so the item is disabled and keeps its
            // plain text. The ampersand in the text marks the menu's access key.
            ui.enabled = m_symbolOffered && m_symbolPosition != 0;
            if (ui.enabled)
                ui.text = "Go to &Definition of " + g_CaretSymbolName;
        });
    m_sourceCommands.On(
        kCmdAsmAddToWatch, [this](int) { AddToWatch(); },
        [this](CmdUI& ui) {
            ui.enabled = m_symbolOffered && g_DebugSessionOpen.load();
            if (g_DebugSessionOpen.load() && m_symbolOffered)
                ui.text = "Add to &Watch of " + g_CaretSymbolName;
        });
    m_sourceCommands.On(
        kCmdAsmBinaryView, [this](int) { ShowAsBinary(); },
        [this](CmdUI& ui) { ui.enabled = Document() && !Document()->IsModified(); });
    m_sourceCommands.On(
        kCmdAsmProperties, [this](int) { ShowProperties(); }, [](CmdUI& ui) { ui.enabled = true; });
}

bool CAsmView::HasCommandHandler(int id) const
{
    // The view's own table comes first, so an id registered there takes precedence over the base
    // class. The two methods below keep the same order.
    return m_sourceCommands.HasCommandHandler(id) || CMEditView::HasCommandHandler(id);
}

bool CAsmView::OnCommand(int id)
{
    return m_sourceCommands.OnCommand(id) || CMEditView::OnCommand(id);
}

bool CAsmView::OnUpdateCommand(CmdUI& ui)
{
    return m_sourceCommands.OnUpdateCommand(ui) || CMEditView::OnUpdateCommand(ui);
}

// ---- the commands -------------------------------------------------------------------------------------------------

namespace {

std::string PathOf(CMEditDoc* doc)
{
    return doc ? doc->path() : std::string();
}

}  // namespace

void CAsmView::RunToCursor()
{
    DbgRunToCursor(PathOf(Document()).c_str(), Model().Caret().line + 1);
}

void CAsmView::PcToCursor()
{
    DbgSetPcToCursor(PathOf(Document()).c_str(), Model().Caret().line + 1);
}

void CAsmView::GoToDefinition()
{
    // Uses the position stored when the menu was last prepared; the symbol is not looked up again.
    IdePostNotify(NotifyTarget::MainFrame, kNotifyShowPackedLine, 0, m_symbolPosition);
}

void CAsmView::AddToWatch()
{
    UiAddWatch(g_CaretSymbolName.c_str());
}

void CAsmView::ShowProperties()
{
    AppShowPopupText(PathOf(Document()));
}

void CAsmView::Assemble()
{
    CMEditDoc* doc = Document();
    if (!g_Project.open) {
        // Without a project only an assembly source is assembled; another file is left alone.
        if (!doc || !AsciiEndsWithNoCase(doc->path(), ".ASM"))
            return;
        g_TargetPath = doc->path();
    }
    g_ReassemblyTarget.clear();
    g_BuildWriteOutputs = 1;
    BuildAssemble(1, 1, 0);
}

void CAsmView::ShowAsBinary()
{
    CMEditDoc* doc = Document();
    if (!doc)
        return;
    // A save that fails or is given up ends the command, so the binary view is not opened on a
    // file that lacks the edits.
    if (doc->IsModified() && !doc->DoFileSave())
        return;
    EditReopenViewAs(this, kMemDumpExtension);
}

void CAsmView::GenerateCode()
{
    // Taken before the generator runs, because events are processed during the wait. The text goes
    // in relative to the line where the command was given.
    const int line = Model().Caret().line + 1;
    const std::string text = EditRunCodeGenerator(EditPaintWhileWaiting);
    // Empty text means that there is nothing to insert, and the document is checked again after
    // the wait.
    if (text.empty() || !Document())
        return;
    Model().InsertAtLine(line, text, 2);
    Refresh();
}

// ---- the right-button menu ----------------------------------------------------------------------------------------

void CAsmView::ShowContextMenu(QPoint globalPos)
{
    BarHost& host = UiBarHost();
    if (!host.MainWindow())
        return;
    const bool session = g_DebugSessionOpen.load() != 0;
    // This and the position have to be set before the host prepares the menu, since the enabling
    // rules read them. Without a symbol the position is 0, which also disables Go to Definition.
    m_symbolOffered = DataTipShowing() && !g_CaretSymbolName.empty() ? 1 : 0;
    m_symbolPosition = m_symbolOffered ? static_cast<int>(DbgGetCaretSymbolDefinition()) : 0;
    std::unique_ptr<QMenu> menu = host.ContextMenu(kMenuAsmContext, session ? 1 : 0);
    if (!menu)
        return;
    // The items run their commands through the frame (connected by the host) when the menu hands back its choice.
    if (s_execMenu) {
        if (QAction* chosen = s_execMenu(*menu, globalPos); chosen && chosen->isEnabled())
            chosen->trigger();
        return;
    }
    menu->exec(globalPos);
}

QPoint CAsmView::CaretMenuPoint() const
{
    // The cast only gives this const method access to Model(); the caret is read and nothing is
    // changed.
    const EditPos caret = const_cast<CAsmView*>(this)->Model().Caret();
    const QRect cell = CellRect(caret.column, caret.line);
    // One pixel below the caret's cell, so the menu does not cover the caret's line. The cell is
    // in viewport coordinates and the menu needs global ones.
    return viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1));
}

bool CAsmView::event(QEvent* e)
{
    // The menu keys are the view's, before any accelerator of the frame.
    if (e->type() == QEvent::ShortcutOverride && IsMenuKey(static_cast<QKeyEvent*>(e))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as a normal key press, which then
        // reaches keyPressEvent instead of triggering a shortcut.
        e->accept();
        return true;
    }
    return CMEditView::event(e);
}

void CAsmView::keyPressEvent(QKeyEvent* e)
{
    if (IsMenuKey(e)) {
        e->accept();
        ShowContextMenu(CaretMenuPoint());
        return;
    }
    CMEditView::keyPressEvent(e);
}

void CAsmView::keyReleaseEvent(QKeyEvent* e)
{
    // The menu key's release would open the menu a second time.
    if (e->key() == Qt::Key_Menu) {
        e->accept();
        return;
    }
    CMEditView::keyReleaseEvent(e);
}

void CAsmView::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    // A menu asked for by keyboard belongs at the caret, wherever the mouse happens to be.
    if (e->reason() == QContextMenuEvent::Keyboard)
        ShowContextMenu(CaretMenuPoint());
    else
        ShowContextMenu(e->globalPos());
}
