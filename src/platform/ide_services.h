// The services that the tool chain asks of the application shell: the Build and Log panes, the workspace bar,
// the title and the bar mode. The tool chain calls the free functions below; they forward to the installed
// implementation. The shell installs its Qt implementation at start-up; until then (and for `/a`, the tests
// and the benchmarks) the headless one serves.
#pragma once

#include <string>
#include <vector>
#include <cstdio>

class IdeUiServices {
public:
    virtual ~IdeUiServices() = default;
    // Build pane (WM_IDE_NOTIFY codes -8, -5, -6, -4). With a non-empty file the pane shows "%s(%d): %s" of file,
    // line and text as a location that leads back to the line; with an empty file the text alone.
    virtual void PostBuildLocation(const std::string& text, const std::string& file, int line) = 0;
    virtual void ClearBuildPane() = 0;
    virtual void SelectBuildPage() = 0;
    virtual void BuildPaneNextLocation() = 0;
    // Log pane: with a text, appends it; with none (nullptr), brings the pane to the front.
    virtual void LogPaneWrite(const char* text) = 0;
    // Workspace bar and bar mode (2 no project, 3 editing, 4 debugging).
    virtual void SetBarMode(int mode) = 0;
    virtual void RefreshTitle() = 0;
    // 1 when the current bar layout is the mode.
    virtual int IsBarMode(int mode) = 0;
    // The workspace pages: reset them all; store the file page's lists back into the project's source (and, with
    // headers, header) list; after a build, collect the include files (when asked) and rebuild the symbol and
    // call trees.
    virtual void ResetWorkspaceViews() = 0;
    virtual void CollectProjectFiles(bool withHeaders) = 0;
    virtual void RefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files) = 0;
    // Documents: any document window open; every modified document saved (its old file first copied into
    // g_BackupFolder under the BACKUP setting); every document asked to save its changes and then closed (false
    // when the user cancelled one: nothing more is closed); every document frame redrawn; a file opened in an
    // editor window (or its window activated).
    virtual bool AnyDocumentOpen() = 0;
    virtual void SaveAllDocumentsWithBackup() = 0;
    virtual bool CloseAllDocuments() = 0;
    virtual void RedrawAllDocumentFrames() = 0;
    virtual void OpenDocumentFile(const std::string& path) = 0;
    // The file dialog of a document template (162 assembly sources, 359 project files), starting with path: 1
    // with the chosen file in path, 0 when cancelled.
    virtual int PromptFileName(int templateId, std::string& path, bool mustExist) = 0;
    // Puts a project file at the top of the recent-project list.
    virtual void AddRecentProject(const std::string& path) = 0;
    // The main frame's menu without a project.
    virtual void SetNoProjectMenu() = 0;
    // The LCD display of the Run window off (the Run window back to its plain form).
    virtual void LcdDisable() = 0;
};

// The headless implementation: Build-pane lines are kept in order (and echoed to a stream when one is set, as
// `/a` does with standard output); the rest are remembered so that tests can see that they were asked.
class HeadlessIdeUi : public IdeUiServices {
public:
    struct Location {
        std::string text, file;
        int line = 0;
    };

    void PostBuildLocation(const std::string& text, const std::string& file, int line) override;
    void ClearBuildPane() override;
    void SelectBuildPage() override { ++selectBuildPageCalls; }
    void BuildPaneNextLocation() override { ++nextLocationCalls; }
    void LogPaneWrite(const char* text) override;
    void SetBarMode(int mode) override { barMode = mode; }
    void RefreshTitle() override { ++refreshTitleCalls; }
    int IsBarMode(int mode) override { return barMode == mode ? 1 : 0; }
    void ResetWorkspaceViews() override { ++resetWorkspaceCalls; }
    void CollectProjectFiles(bool withHeaders) override { ++collectProjectFilesCalls; }
    void RefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files) override;
    // Headless documents are the paths opened, in order; nothing is ever modified, so closing asks nothing
    // unless a test makes the user cancel.
    bool AnyDocumentOpen() override { return !openDocuments.empty(); }
    void SaveAllDocumentsWithBackup() override { ++saveAllCalls; }
    bool CloseAllDocuments() override;
    void RedrawAllDocumentFrames() override { ++redrawFramesCalls; }
    void OpenDocumentFile(const std::string& path) override;
    // Takes the next of promptReplies (0 when none is left).
    int PromptFileName(int templateId, std::string& path, bool mustExist) override;
    void AddRecentProject(const std::string& path) override { recentProjects.insert(recentProjects.begin(), path); }
    void SetNoProjectMenu() override { ++noProjectMenuCalls; }
    void LcdDisable() override { ++lcdDisableCalls; }

    // The Build pane's text of a location, as the pane shows it.
    static std::string FormatLocation(const Location& loc);

    std::vector<Location> buildPane;
    std::vector<std::string> logPane;
    FILE* echo = nullptr;  // when set, every Build-pane line is also written here, one per line
    int selectBuildPageCalls = 0;
    int nextLocationCalls = 0;
    int refreshTitleCalls = 0;
    int barMode = 0;
    int resetWorkspaceCalls = 0;
    int collectProjectFilesCalls = 0;
    int refreshWorkspaceCalls = 0;
    bool lastRefreshWithFilePage = false;
    std::vector<std::string> lastRefreshFiles;
    std::vector<std::string> openDocuments;
    bool cancelClose = false;  // the user cancels the save question when the documents are closed
    int saveAllCalls = 0;
    int closeAllCalls = 0;
    int redrawFramesCalls = 0;
    std::vector<std::string> promptReplies;  // the files the user picks in the file dialogs, in order
    std::vector<int> promptTemplates;        // the templates of the dialogs shown
    std::vector<std::string> recentProjects;
    int noProjectMenuCalls = 0;
    int lcdDisableCalls = 0;
};

// Installs the implementation (nullptr: back to the process's headless one) and returns the one before.
IdeUiServices* SetIdeUiServices(IdeUiServices* services);
IdeUiServices& IdeUi();
// The process's own headless instance, the default.
HeadlessIdeUi& HeadlessUi();

// The tool chain's calls, by the names it uses.
void UiPostBuildLocation(const std::string& text, const std::string& file, int line);
void UiClearBuildPane();
void UiSelectBuildPage();
void UiBuildPaneNextLocation();
void UiLogPaneWrite(const char* text);
void UiSetBarMode(int mode);
int UiIsBarMode(int mode);
void UiResetWorkspaceViews();
void UiCollectProjectFiles(bool withHeaders);
void UiRefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files);
void AppRedrawAllDocumentFrames();
