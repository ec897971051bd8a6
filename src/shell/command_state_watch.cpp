/*
 * Holds the state and flags last seen, compares them with a fresh reading on each check and emits
 * signals for the groups of fields that differ.
 */
#include "shell/command_state_watch.h"

CCommandStateWatch::CCommandStateWatch(QObject* parent)
    : QObject(parent), m_seen(CommandStateNow()), m_statusSeen(StatusFlagsNow())
{
}

void CCommandStateWatch::Check()
{
    const CommandState now = CommandStateNow();
    const CommandState before = m_seen;
    // Stored before the first signal goes out, so a slot that calls Check again compares with the
    // new state and does not repeat the signals.
    m_seen = now;
    if (now.sessionOpen != before.sessionOpen || now.iceAttached != before.iceAttached ||
        now.iceSupportsRegisterBreak != before.iceSupportsRegisterBreak)
        emit sessionChanged(now.sessionOpen != 0);
    if (now.busy != before.busy || now.canStepOut != before.canStepOut || now.lcdDisplayOn != before.lcdDisplayOn)
        emit runChanged(now.busy != 0);
    if (now.lastBuildOk != before.lastBuildOk || now.projectOpen != before.projectOpen)
        emit buildChanged(now.lastBuildOk != 0);
    if (now.asmViewActive != before.asmViewActive)
        emit viewChanged();
    CheckStatus();
}

void CCommandStateWatch::CheckStatus()
{
    const StatusTexts::Flags now = StatusFlagsNow();
    if (now == m_statusSeen)
        return;
    m_statusSeen = now;
    emit statusChanged(now);
}

void CCommandStateWatch::NoteViewMoved()
{
    // Taking over the view flag first keeps Check from reporting the same move as well; the signal
    // below also covers a move between two assembly views, where the flag stays the same.
    m_seen.asmViewActive = CommandStateNow().asmViewActive;
    Check();
    emit viewChanged();
}
