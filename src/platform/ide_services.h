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

    // The Build pane's text of a location, as the pane shows it.
    static std::string FormatLocation(const Location& loc);

    std::vector<Location> buildPane;
    std::vector<std::string> logPane;
    FILE* echo = nullptr;  // when set, every Build-pane line is also written here, one per line
    int selectBuildPageCalls = 0;
    int nextLocationCalls = 0;
    int refreshTitleCalls = 0;
    int barMode = 0;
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
