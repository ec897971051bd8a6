/*
 * Turns debugger flags and caret positions into status bar texts and reports only what changed.
 * StatusFlagsNow gathers the flags, and StatusTexts::Update compares their texts with those it
 * gave last. CaretPaneUpdate compares positions instead, held in two globals.
 */
#include "shell/status_panes.h"

#include <cstdio>

#include "platform/run_state.h"
#include "ice/base/ice_services.h"

int g_CaretColumn = -1;
int g_CaretLine = -1;

const char* StatusIndicatorText(int pane)
{
    switch (pane) {
    case kPaneOverwrite: return "OVR";
    case kPaneCapsLock: return "CAP";
    case kPaneNumLock: return "NUM";
    case kPaneScrollLock: return "SCRL";
    default: return "";
    }
}

std::string TargetPaneText(int iceAttached, int commLinkUp, int sessionOpen)
{
    if (iceAttached)
        return "ICE";
    if (commLinkUp)
        return "Comm";
    if (sessionOpen)
        return "Simu";
    return "";
}

const char* RunStateText(int state)
{
    static const char* const kTexts[] = {"", "Run ..", "Stop", "Halt !", "H-Stop", "/Trace"};
    // The upper bound is the last index of kTexts, so a new text needs both changed.
    if (state < 0 || state > 5)
        return nullptr;
    return kTexts[state];
}

std::string CaretPaneText(int column, int line)
{
    char text[64];
    std::snprintf(text, sizeof text, " Ln %7d, Col %d ", line + 1, column + 1);
    return text;
}

std::string LineColumnPaneText(int line, int column)
{
    char text[64];
    // The space flag keeps a gap before a positive number that fills the width: column 1234 gives
    // "Col 1234".
    std::snprintf(text, sizeof text, "Ln% 7d, Col% 4d", line, column);
    return text;
}

std::optional<std::string> CaretPaneUpdate(int column, int line)
{
    if (column == g_CaretColumn && line == g_CaretLine)
        return std::nullopt;
    g_CaretColumn = column;
    g_CaretLine = line;
    return CaretPaneText(column, line);
}

StatusTexts::Changes StatusTexts::Update(const Flags& flags)
{
    Changes changes;
    std::string target = TargetPaneText(flags.iceAttached, flags.commLinkUp, flags.sessionOpen);
    // An unset m_target differs from every string, so the first call reports even an empty text.
    if (m_target != target) {
        m_target = target;
        changes.target = std::move(target);
    }
    if (const char* run = RunStateText(flags.runState)) {
        if (m_run != run) {
            m_run = run;
            changes.run = run;
        }
    }
    return changes;
}

StatusTexts::Flags StatusFlagsNow()
{
    // Each flag is loaded on its own, so the four may stem from different moments.
    StatusTexts::Flags f;
    f.iceAttached = g_IceAttached.load();
    f.commLinkUp = g_CommLinkUp.load();
    f.sessionOpen = g_DebugSessionOpen.load();
    f.runState = g_RunState.load();
    return f;
}
