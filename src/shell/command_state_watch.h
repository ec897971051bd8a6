// The state that the debug and build commands' enable rules read (the session, the run, the last build and the
// project, the active view and its edit state), watched at the points where it changes rather than at every idle
// pass: a command that the main frame ran, a notification that the main frame took (a run's stop, a session opened
// or ended, a build's end), a move of the focus or of the active document window, and an editor view's or the
// clipboard's own signal. Each signal comes once per change. The same points, and a change of the run state from
// any thread, bring the status bar's target and run-state panes up to date.
#pragma once

#include <QObject>

#include "shell/command_rules.h"
#include "shell/status_panes.h"

class CCommandStateWatch : public QObject {
    Q_OBJECT
public:
    explicit CCommandStateWatch(QObject* parent = nullptr);

    // Compares the state now with the state last seen and emits a signal for each part that changed.
    void Check();
    // The same for the status bar's flags alone (the emulator, the register link, the session, the run state).
    void CheckStatus();
    // The focus or the active document window moved: the commands' routing changed with it.
    void NoteViewMoved();

signals:
    // A debug session opened or ended, or the emulator came or went with it.
    void sessionChanged(bool open);
    // A run, step, reset, animated or scripted run began or ended (or, stopped, the stack's depth changed).
    void runChanged(bool busy);
    // A build ended with another result, or a project opened or closed.
    void buildChanged(bool lastBuildOk);
    // The view that the commands go to moved (focus, active document window, an assembly view or none).
    void viewChanged();
    // The watched editor view's edit state (selection, undo, redo, typing over) or the clipboard changed.
    void editChanged();
    // What the status bar's target and run-state panes show changed.
    void statusChanged(const StatusTexts::Flags& flags);

private:
    CommandState m_seen;
    StatusTexts::Flags m_statusSeen;
};
