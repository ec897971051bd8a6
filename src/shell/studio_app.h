// CStudioApp: the application object. It starts the program in a fixed order (document templates, main frame,
// command line, modeless windows, settings, threads, live update), keeps the status bar's target, run-state and
// lock-key panes following the state they show, shows and hides the idle popup whenever the event queue runs
// empty, and closes the program in a fixed order.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "platform/ui/command_routing.h"
#include "shell/idle_popup.h"
#include "shell/keyboard_locks.h"
#include "shell/status_panes.h"

class CMainFrame;
class IdeUiServices;
class ShellIdeUi;

class CStudioApp {
public:
    // args: the arguments after the program's name; programPath: the program as started (argv[0]).
    CStudioApp(std::vector<std::string> args, std::string programPath);
    ~CStudioApp();
    CStudioApp(const CStudioApp&) = delete;
    CStudioApp& operator=(const CStudioApp&) = delete;

    // The start-up steps; false ends the program (after ExitInstance).
    bool InitInstance();
    // The event loop until the main window has closed; then ExitInstance. The exit status.
    int Run();
    // The last steps: menus and tables released, the services put back.
    int ExitInstance();

    // One idle pass: the popup shown or hidden. Does nothing when no popup was asked for.
    void OnIdle();
    // Asked before the main window closes: stops a running target with the user's consent, then asks about the
    // modified documents. False keeps the program open.
    bool SaveAllModified();

    // Opens a document: the path made full; the folder made current first when a recent-file command asked. An
    // opened document goes to the top of the recent-file list.
    bool OpenDocumentFile(const std::string& path);
    // Puts a file at the top of the recent-file list; before the settings have created the list (a file opened
    // from the command line), once they have.
    void AddToRecentFileList(const std::string& path);
    // The file dialog of a document template (162 assembly sources, 202 and 359 projects, 0 every template).
    bool DoPromptFileName(std::string& path, int templateId, bool open, bool mustExist);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CommandMap& Commands() { return m_commands; }
    const std::string& ProgramPath() const { return m_programPath; }

private:
    void InstallAppCommands();
    bool DecideCommandLine();
    bool BuildFromCommandLine();
    // Panes 2 and 3 follow the main frame's state watch; CAP, NUM and SCRL follow the lock keys.
    void WatchStatus();
    void ShowStatus(const StatusTexts::Flags& flags);
    void ShowLocks(const KeyboardLocks& locks);

    std::vector<std::string> m_args;
    std::string m_programPath;
    CommandLine m_commandLine;
    bool m_buildRequested = false;
    bool m_runRequested = false;
    bool m_openInEditor = true;
    // The file that the command line opened (its full path), brought to the front again once the settings have
    // opened the last project's file.
    std::string m_commandLineDocument;
    std::unique_ptr<CMainFrame> m_frame;
    CommandMap m_commands;
    StatusTexts m_statusTexts;
    std::unique_ptr<KeyboardLockWatch> m_lockWatch;
    IdlePopupTimer m_popup;
    std::vector<std::string> m_recentBeforeLists;
    QMetaObject::Connection m_idleConnection;
    std::unique_ptr<ShellIdeUi> m_ideUi;
    IdeUiServices* m_ideUiBefore = nullptr;
};

// The running application object (null before InitInstance and after ExitInstance), and its main frame.
CStudioApp* AppTheApp();
CMainFrame* AppMainFrame();

class QWidget;
// A document window's frame took the focus: g_AsmViewActive follows whether its view is an assembly view, which
// the build commands' enable rule reads.
void AppNoteActiveView(QWidget* view);

// Pane 1 for the caret of an editor or text view (0-based column and line); an unchanged position writes nothing.
void UiShowCaretPosition(int column, int line);
// Pane 1 for the document views: the line and column as given.
void UiShowLineColumn(int line, int column);

// The windowed program: the application object on a Qt application, from start-up to exit. The exit status: 0
// after a normal run, 1 when start-up ended the program; 2 when there is no display to open the window on.
int AppRunWindowed(int argc, char** argv);

// True when a window can be opened: a display ($DISPLAY or $WAYLAND_DISPLAY) or a window system chosen with
// QT_QPA_PLATFORM.
bool AppHasDisplay();
