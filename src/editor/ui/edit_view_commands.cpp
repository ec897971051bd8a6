// The editor view's commands: each edit, bookmark, search and breakpoint command with its own handler and its own
// enable rule, and the document's Save, Save As and Close, which route after the view.
#include <QMdiSubWindow>

#include "editor/ui/edit_clipboard.h"
#include "editor/ui/edit_view.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"

// An editor window belongs to the editor template, whose menu and keys are resource 169.
const AccelTable* CMEditView::DocumentAccelerator() const
{
    return &EditorAccelTable();
}

int CMEditView::DocumentMenu() const
{
    return kMenuEditor;
}

bool CMEditView::OnCommand(int id)
{
    return m_viewCommands.OnCommand(id);
}

bool CMEditView::OnUpdateCommand(CmdUI& ui)
{
    return m_viewCommands.OnUpdateCommand(ui);
}

bool CMEditView::HasCommandHandler(int id) const
{
    return m_viewCommands.HasCommandHandler(id);
}

void CMEditView::InstallViewCommands()
{
    // A command attaches the view to its document first (a view not yet attached takes the command and does
    // nothing), then repaints what the command changed.
    const auto on = [this](int id, std::function<void()> run, CommandMap::Updater rule) {
        m_viewCommands.On(
            id,
            [this, run = std::move(run)](int) {
                if (!EnsureAttached())
                    return;
                run();
                Refresh();
            },
            std::move(rule));
    };
    const auto whenAttached = [this](CmdUI& ui) { ui.enabled = m_model.Attached(); };
    const auto whenEditable = [this](CmdUI& ui) { ui.enabled = m_model.Attached() && m_model.Editable(); };

    on(kEditCmdCopy, [this] { EditOleCopyText(m_model.SelectionText()); },
       [this](CmdUI& ui) { ui.enabled = m_model.Attached() && m_model.HasSelection(); });
    on(kEditCmdCut, [this] { EditOleCopyText(m_model.Cut()); },
       [this](CmdUI& ui) { ui.enabled = m_model.Attached() && m_model.Editable() && m_model.HasSelection(); });
    on(kEditCmdPaste, [this] { m_model.Paste(EditOlePasteText()); },
       [this](CmdUI& ui) { ui.enabled = m_model.Attached() && m_model.Editable() && EditOleCanPasteText(); });
    on(kEditCmdUndo, [this] { m_model.Undo(); }, [this](CmdUI& ui) { ui.enabled = m_model.CanUndo(); });
    on(kEditCmdRedo, [this] { m_model.Redo(); }, [this](CmdUI& ui) { ui.enabled = m_model.CanRedo(); });
    on(kEditCmdSelectAll, [this] { m_model.SelectAll(); }, whenAttached);
    on(kEditCmdPrevBookmark, [this] { m_model.PreviousBookmark(); }, whenAttached);
    on(kEditCmdNextBookmark, [this] { m_model.NextBookmark(); }, whenAttached);
    on(kEditCmdClearBookmarks, [this] { m_model.ClearAllBookmarks(); }, whenAttached);
    on(kEditCmdToggleBookmark, [this] { m_model.ToggleBookmark(); }, whenAttached);
    on(kEditCmdFind, [this] { OnEditFind(); }, whenAttached);
    // Replace writes into the document: a read-only one offers no dialog.
    on(kEditCmdReplace, [this] {
        if (m_model.Editable())
            OnEditReplace();
    }, whenEditable);
    on(kEditCmdFindInFiles, [this] { OnEditFindInFiles(); }, [](CmdUI& ui) { ui.enabled = true; });
    on(kCmdDebugToggleBreakpoint, [this] { ToggleBreakpoint(); },
       [](CmdUI& ui) { ui.enabled = !g_TargetBusy.load(); });
}

void CMEditView::InstallDocumentCommands()
{
    // Save keeps the document's name (a read-only file asks for another); Save As asks for a name first (a name
    // that ends in .SCR then asks for a password); Close asks about a modified document before its window goes.
    m_documentCommands.On(kCmdFileSave, [this](int) {
        if (m_doc)
            m_doc->DoFileSave();
        UpdateTitle();
    });
    m_documentCommands.On(kCmdFileSaveAs, [this](int) {
        if (m_doc)
            m_doc->DoSave(std::string());
        UpdateTitle();
    });
    m_documentCommands.On(kCmdFileClose, [this](int) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
    });
}
