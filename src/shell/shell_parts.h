// The calls that start-up, the idle pass, the main frame and shutdown make into other parts of the program: the
// editor's windows (opening a document, the overwrite mode, the question about modified documents), the Output
// bar (its creation, showing it, Next and Previous Error), the title tip, the docking bars and the toolbars, the
// debugger's windows and threads, the build's status window, the emulator link, the live-update launcher. Each is
// one call here, in the order the shell makes them, and each default is the program's own part; tests install a
// recording one to see the order.
//
// The document kinds need no registration: an editor window or a memory dump is chosen by the file's extension
// (AppOpenDocumentByExtension), their file-dialog filters and menus are constant data, and the error list's
// template, which nothing opens, is not made at all. The MDI area needs no subclass either: the Window menu lists
// the windows and ends with "Windows .." as it opens (UiFillWindowMenu).
#pragma once

#include <string>

class ShellParts {
public:
    virtual ~ShellParts() = default;

    // ---- application start-up ----
    virtual void DetectPortAccess();              // the emulator link's choice of printer-port access
    // Opens a document through its template (the file is shown in an editor); false when it was not opened.
    virtual bool OpenDocument(const std::string& path);
    virtual void CreateRunWindow();               // the debugger's hidden Run window
    virtual void CreateBuildStatusWindow();       // the hidden assembly status window
    virtual void CreateProgressDialog();          // the emulator link's progress dialog
    // The settings loader (AppLoadShellSettings): 0 ends start-up.
    virtual int LoadSettings();
    virtual void StartLcdThreads();               // the LCD and sound threads
    virtual void RunLiveUpdateAtStartup();        // the live-update program, when configured
    virtual void StartScriptedRun(int step);      // the debugger's scripted run of `/r`

    // ---- main frame creation ----
    virtual void ClearAllBreakpoints();           // the breakpoint table emptied
    virtual void LoadSearchHistories(const std::string& in2Path);  // the search histories from K7ASM.IN2
    // The toolbars for a menu and the docking bars; false makes the frame's creation fail.
    virtual bool CreateToolBars(int menuId, int kind);
    virtual bool CreateDockingBars(int options);

    // ---- commands and panes of the frame ----
    virtual void ShowBar(int bar);                // toggles docking bar `bar` (command - 380)
    virtual bool IsBarVisible(int bar);
    virtual bool HasToolBar(int index);           // a toolbar for command 1510 + index
    virtual bool IsToolBarVisible(int index);
    virtual void ShowToolBar(int index, bool show);
    virtual void OutputPrevLocation();            // the current output pane's previous numbered location
    virtual void OutputNextLocation();
    virtual int EditOverwriteMode();              // the editor types over (pane "OVR")

    // ---- settings commands ----
    // The S/W break mode has changed (0 off, 1 detect, 2 bypass): with an emulator attached it is applied at once,
    // and `reload` (a change between off and on) makes the next Reset load the emulator fully.
    virtual void SwBreakModeChanged(int mode, bool attached, bool reload);
    // Closes the status window (before the main frame goes).
    virtual void DestroyBuildStatusWindow();

    // ---- idle popup ----
    virtual void ShowTitleTip(const std::string& text);  // centred on the main window
    virtual void HideTitleTip();

    // ---- shutdown ----
    // Asks a running target to stop (sets the stop request).
    virtual void BreakExecution();
    // Ends the debug session.
    virtual void EndDebugSession();
    // Asks every modified document whether to save it: false when the user cancelled.
    virtual bool SaveAllModifiedDocuments();
    virtual void SaveProjectSetting();            // the Project key and the debug settings
    virtual void StopLcdAndSoundThreads();

    // ---- the simulator's LCD thread and its run commands (any thread) ----
    // Whether the debugger's Run window shows the LCD display: the LCD thread draws only then.
    virtual bool IsLcdDisplayVisible();
    // The LCD thread has drawn a new picture: the Run window repaints from it.
    virtual void LcdPictureChanged();
    virtual void ShutdownBars();                  // the bar layouts stored, the title tip closed
    virtual void SaveSearchHistories(const std::string& in2Path);  // and back into it
    virtual void StopSyncService();             // the directory-sync service
};

// The calls in force (the defaults until something is installed).
ShellParts& Parts();
// Installs an implementation (nullptr: the defaults again) and returns the one before.
ShellParts* SetShellParts(ShellParts* parts);

// The shell's part of the start-up wiring: what the layers below ask of the windows through the small interfaces
// they declare (the LCD thread's display questions, the scripted run that a source's run commands start) reaches
// the calls in force here. The uninstall leaves those interfaces empty again.
void InstallShellPartLinks();
void UninstallShellPartLinks();

