// The shell's side of the services that the tool chain asks of the user interface: the title, the file dialogs
// and opening documents go to the application and its main frame; the Build and Log panes get their lines through
// the pane codes; the workspace pages are refreshed and the documents are the main frame's MDI windows. Until the
// Build pane exists the headless implementation keeps the Build lines (and echoes them to standard output, so that
// a build's messages are seen).
#pragma once

#include "platform/ide_services.h"

class CStudioApp;

class ShellIdeUi : public IdeUiServices {
public:
    explicit ShellIdeUi(CStudioApp& app);
    ~ShellIdeUi() override;

    void PostBuildLocation(const std::string& text, const std::string& file, int line) override;
    void ClearBuildPane() override;
    void SelectBuildPage() override;
    void BuildPaneNextLocation() override;
    void LogPaneWrite(const char* text) override;
    void SetBarMode(int mode) override;
    void RefreshTitle() override;
    int IsBarMode(int mode) override;
    void ResetWorkspaceViews() override;
    void CollectProjectFiles(bool withHeaders) override;
    void RefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files) override;
    bool AnyDocumentOpen() override;
    void SaveAllDocumentsWithBackup() override;
    bool CloseAllDocuments() override;
    void RedrawAllDocumentFrames() override;
    void OpenDocumentFile(const std::string& path) override;
    int PromptFileName(int templateId, std::string& path, bool mustExist) override;
    void AddRecentProject(const std::string& path) override;
    void SetNoProjectMenu() override;
    void LcdDisable() override;

private:
    CStudioApp& m_app;
    HeadlessIdeUi& m_headless;
    FILE* m_echoBefore;
};
