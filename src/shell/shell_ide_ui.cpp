#include "shell/shell_ide_ui.h"

#include "builder/ui/workspace_pages.h"
#include "editor/document_list.h"

#include "platform/recent_list.h"
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/ui/accelerators.h"
#include "shell/child_frames.h"
#include "shell/bar_layout.h"
#include "shell/command_table.h"
#include "editor/output_pane_model.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/settings_load.h"
#include "shell/shared_dialogs.h"
#include "shell/studio_app.h"

ShellIdeUi::ShellIdeUi(CStudioApp& app) : m_app(app), m_headless(HeadlessUi()), m_echoBefore(m_headless.echo)
{
    // Until the Build pane exists, a build's lines are seen on standard output.
    m_headless.echo = stdout;
}

ShellIdeUi::~ShellIdeUi()
{
    m_headless.echo = m_echoBefore;
}

// The Build and Log panes when they exist; before that (or without the Output bar) the headless sink keeps the
// lines and echoes them.
void ShellIdeUi::PostBuildLocation(const std::string& text, const std::string& file, int line)
{
    if (!UiSendBuildLocation(text, file, line))
        m_headless.PostBuildLocation(text, file, line);
}
void ShellIdeUi::ClearBuildPane()
{
    if (!UiSendBuildPaneCode(kPaneClear))
        m_headless.ClearBuildPane();
}
void ShellIdeUi::SelectBuildPage()
{
    if (!UiSendBuildPaneCode(kPaneSelectPage))
        m_headless.SelectBuildPage();
}
void ShellIdeUi::BuildPaneNextLocation()
{
    if (!UiSendBuildPaneCode(kPaneNextLocation))
        m_headless.BuildPaneNextLocation();
}
void ShellIdeUi::LogPaneWrite(const char* text)
{
    if (!UiSendLogPaneText(text))
        m_headless.LogPaneWrite(text);
}
// The bar layouts switch with the main frame's bars; before the frame (and after it) only the mode is kept.
void ShellIdeUi::SetBarMode(int mode)
{
    m_headless.SetBarMode(mode);
    if (m_app.MainFrame())
        UiSwitchBarMode(mode);
}
int ShellIdeUi::IsBarMode(int mode)
{
    return m_app.MainFrame() ? UiIsInBarMode(mode) : m_headless.IsBarMode(mode);
}
void ShellIdeUi::ResetWorkspaceViews()
{
    m_headless.ResetWorkspaceViews();
    WorkspaceResetViews();
}
void ShellIdeUi::CollectProjectFiles(bool withHeaders)
{
    m_headless.CollectProjectFiles(withHeaders);
    WorkspaceCollectProjectFiles(withHeaders);
}
void ShellIdeUi::RefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files)
{
    m_headless.RefreshWorkspaceViews(withFilePage, files);
    WorkspaceRefreshViews(withFilePage, files);
}
// The documents are the windows of the main frame's MDI area (editor windows and memory dumps alike).
bool ShellIdeUi::AnyDocumentOpen()
{
    QMdiArea* area = m_app.MainFrame() ? m_app.MainFrame()->MdiArea() : nullptr;
    return area && HasOtherChildFrame(*area, nullptr);
}
void ShellIdeUi::SaveAllDocumentsWithBackup() { AppForEachDocument(AppSaveDocumentWithBackup); }
// Each window is closed as File > Close closes it: a modified document asks whether to save it first, and a
// Cancel there (or a failed save) keeps that window and every window after it.
bool ShellIdeUi::CloseAllDocuments()
{
    QMdiArea* area = m_app.MainFrame() ? m_app.MainFrame()->MdiArea() : nullptr;
    if (!area)
        return true;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (!sub->close())
            return false;
    return true;
}
void ShellIdeUi::RedrawAllDocumentFrames()
{
    if (QMdiArea* area = m_app.MainFrame() ? m_app.MainFrame()->MdiArea() : nullptr)
        for (QMdiSubWindow* sub : area->subWindowList())
            sub->update();
}
void ShellIdeUi::AddRecentProject(const std::string& path)
{
    if (RecentFileList* list = AppRecentProjects())
        list->Add(path);
}
void ShellIdeUi::LcdDisable()
{
    m_headless.LcdDisable();
    CMainFrame::OnLcdDisable();
}

void ShellIdeUi::RefreshTitle()
{
    if (CMainFrame* frame = m_app.MainFrame())
        frame->RefreshTitle();
}

void ShellIdeUi::OpenDocumentFile(const std::string& path)
{
    m_app.OpenDocumentFile(path);
}

int ShellIdeUi::PromptFileName(int templateId, std::string& path, bool mustExist)
{
    return AppPromptFileName(templateId, path, mustExist ? 1 : 0);
}

void ShellIdeUi::SetNoProjectMenu()
{
    if (CMainFrame* frame = m_app.MainFrame()) {
        frame->UpdateMenu();
        frame->SetFrameAccelerator(FrameAccelTable());
    }
}
