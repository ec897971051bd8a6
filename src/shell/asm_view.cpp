/*
 * Adds the assembler's commands and the right-button menu to the text editor view. A command id
 * passes through three methods that must agree: HasCommandHandler claims it, OnUpdateCommand
 * enables and names it, and OnCommand runs it; other ids go on to CMEditView. Opening the menu, by
 * mouse or by key, ends in ShowContextMenu, which first fixes the symbol on offer in
 * m_symbolOffered and m_symbolPosition. The update and command methods read these two later, so
 * the symbol commands work on what the menu was opened for.
 */
#include "shell/asm_view.h"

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
#include "editor/code_generator.h"
#include "platform/app_popup.h"
#include "platform/ascii.h"
#include "platform/command_ids.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "shell/command_table.h"
#include "shell/debug_views.h"
#include "shell/dock_bars.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"

// When set, it stands in for QMenu::exec: it gets the filled menu and the position and returns the
// chosen action, or null for none.
std::function<QAction*(QMenu& menu, QPoint globalPos)> CAsmView::s_execMenu;

namespace {

// The keys that open the right-button menu at the caret: the menu key, and Shift+F10.
bool IsMenuKey(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Menu)
        return true;
    // Other modifier bits, such as the keypad's, are masked out; Ctrl+Shift+F10 still differs from
    // Shift alone and is no menu key.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier;
}

// While the code generator runs: input to every window is refused (not queued for later), everything else,
// painting among it, goes on.
class RefuseInput : public QObject {
protected:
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

}  // namespace

// Handed to the code generator as its callback: a call gives the event loop up to 10 ms and then
// returns. The filter sits on the application only during the call, so input is dropped just for
// the events handled here.
void EditPaintWhileWaiting()
{
    // Kept for the process's life: a static object would be destroyed after the application object.
    static RefuseInput* const filter = new RefuseInput;
    qApp->installEventFilter(filter);
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->removeEventFilter(filter);
}

CAsmView::CAsmView(CMEditDoc* doc, QWidget* parent) : CMEditView(doc, parent) {}

CAsmView::~CAsmView() = default;

bool CAsmView::HasCommandHandler(int id) const
{
    switch (id) {
    case kCmdDebugRunToCursor:
    case kCmdDebugPcToCursor:
    case kCmdAsmGenerateCode:
    case kCmdAsmGoToDefinition:
    case kCmdAsmAddToWatch:
    case kCmdBuildCompileActive:
    case kCmdAsmBinaryView:
    case kCmdAsmProperties: return true;
    default: return CMEditView::HasCommandHandler(id);
    }
}

bool CAsmView::OnCommand(int id)
{
    CMEditDoc* doc = Document();
    const std::string path = doc ? doc->path() : std::string();
    const int line = Model().Caret().line + 1;
    switch (id) {
    case kCmdDebugRunToCursor: DbgRunToCursor(path.c_str(), line); return true;
    case kCmdDebugPcToCursor: DbgSetPcToCursor(path.c_str(), line); return true;
    case kCmdAsmGenerateCode: GenerateCode(); return true;
    case kCmdAsmGoToDefinition:
        IdePostNotify(NotifyTarget::MainFrame, kNotifyShowPackedLine, 0, m_symbolPosition);
        return true;
    case kCmdAsmAddToWatch: UiAddWatch(g_CaretSymbolName.c_str()); return true;
    case kCmdBuildCompileActive: Assemble(); return true;
    case kCmdAsmBinaryView: ShowAsBinary(); return true;
    case kCmdAsmProperties: AppShowPopupText(path); return true;
    default: return CMEditView::OnCommand(id);
    }
}

bool CAsmView::OnUpdateCommand(CmdUI& ui)
{
    const bool idle = g_TargetBusy.load() == 0;
    switch (ui.id) {
    case kCmdDebugRunToCursor: ui.enabled = g_LastBuildOk && idle; return true;
    case kCmdDebugPcToCursor: ui.enabled = g_LastBuildOk && idle && g_RunState.load() != kRunTrace; return true;
    case kCmdAsmGenerateCode:
    case kCmdBuildCompileActive: ui.enabled = idle; return true;
    case kCmdAsmGoToDefinition:
        // A position of 0 means that there is no definition to go to; ShowContextMenu also sets it
        // to 0 when no symbol is offered.
        ui.enabled = m_symbolOffered && m_symbolPosition != 0;
        if (ui.enabled)
            ui.text = "Go to &Definition of " + g_CaretSymbolName;
        return true;
    case kCmdAsmAddToWatch:
        ui.enabled = m_symbolOffered && g_DebugSessionOpen.load();
        if (g_DebugSessionOpen.load() && m_symbolOffered)
            ui.text = "Add to &Watch of " + g_CaretSymbolName;
        return true;
    case kCmdAsmBinaryView: ui.enabled = Document() && !Document()->IsModified(); return true;
    case kCmdAsmProperties: ui.enabled = true; return true;
    default: return CMEditView::OnUpdateCommand(ui);
    }
}

// ---- the commands -------------------------------------------------------------------------------------------------

void CAsmView::Assemble()
{
    // With a project open g_TargetPath is left as it is; without one the active document becomes
    // the target, its extension compared without regard to case.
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
    // A failed save ends the command, so the binary view does not open on a file that lacks the
    // edits.
    if (doc->IsModified() && !doc->DoFileSave())
        return;
    EditReopenViewAs(this, kMemDumpExtension);
}

void CAsmView::GenerateCode()
{
    // Read before the generator runs, because events are handled meanwhile; for the same reason
    // the document is tested only afterwards.
    const int line = Model().Caret().line + 1;
    const std::string text = EditRunCodeGenerator(EditPaintWhileWaiting);
    if (text.empty() || !Document())
        return;
    Model().InsertAtLine(line, text, 2);
    Refresh();
}

// ---- the right-button menu ----------------------------------------------------------------------------------------

void CAsmView::ShowContextMenu(QPoint globalPos)
{
    CMainFrame* frame = AppMainFrame();
    if (!frame)
        return;
    const bool session = g_DebugSessionOpen.load() != 0;
    m_symbolOffered = DataTipShowing() && !g_CaretSymbolName.empty() ? 1 : 0;
    m_symbolPosition = m_symbolOffered ? static_cast<int>(DbgGetCaretSymbolDefinition()) : 0;
    const std::vector<MenuNode>& popups = MenuResource(kMenuAsmContext);
    // The frame is the parent, but the unique_ptr deletes the menu on return; otherwise each right
    // click would leave a menu with the frame until its end.
    std::unique_ptr<QMenu> menu(frame->BuildPopup(popups[session ? 1 : 0], frame));
    // Has to follow the assignments above: OnUpdateCommand takes the state and text of the symbol
    // commands from them.
    frame->UpdateMenuItems(menu.get());
    // The items run their commands through the frame (connected by BuildPopup) when the menu hands back its choice.
    if (s_execMenu) {
        if (QAction* chosen = s_execMenu(*menu, globalPos); chosen && chosen->isEnabled())
            chosen->trigger();
        return;
    }
    menu->exec(globalPos);
}

// Gives the screen point just under the caret's cell, so that the menu does not cover it: a cell
// with top 40 and height 16 has its bottom at 55, and the point lies at 56.
QPoint CAsmView::CaretMenuPoint() const
{
    const EditPos caret = const_cast<CAsmView*>(this)->Model().Caret();
    const QRect cell = CellRect(caret.column, caret.line);
    return viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 1));
}

bool CAsmView::event(QEvent* e)
{
    // The menu keys are the view's, before any accelerator of the frame.
    if (e->type() == QEvent::ShortcutOverride && IsMenuKey(static_cast<QKeyEvent*>(e))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent turns into the menu.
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
    if (e->reason() == QContextMenuEvent::Keyboard)
        ShowContextMenu(CaretMenuPoint());
    else
        ShowContextMenu(e->globalPos());
}
