// The texts of the main window's status bar and the logic that decides when they change, kept apart from the
// widgets so that they can be checked without a display.
//
// Panes: 0 the message and prompt text, 1 the caret position, 2 the target kind, 3 the run state, 4 "OVR",
// 5 "CAP", 6 "NUM", 7 "SCRL".
#pragma once

#include <optional>
#include <string>

constexpr int kStatusPaneCount = 8;
enum : int {
    kPaneMessage = 0,
    kPaneCaret = 1,
    kPaneTarget = 2,
    kPaneRunState = 3,
    kPaneOverwrite = 4,  // indicator 59140
    kPaneCapsLock = 5,   // indicator 59137
    kPaneNumLock = 6,    // indicator 59138
    kPaneScrollLock = 7, // indicator 59139
};
// The indicator ids of panes 4 to 7; the update of 59140 is the frame's.
enum : int { kIdIndicatorCaps = 59137, kIdIndicatorNum = 59138, kIdIndicatorScrl = 59139, kIdIndicatorOvr = 59140 };

// The indicator texts of panes 4 to 7.
const char* StatusIndicatorText(int pane);

// Pane 2: "ICE" while an emulator is attached, else "Comm" while the register link is up, else "Simu" while a
// debug session is open, else empty.
std::string TargetPaneText(int iceAttached, int commLinkUp, int sessionOpen);
// Pane 3: 0 "", 1 "Run ..", 2 "Stop", 3 "Halt !", 4 "H-Stop", 5 "/Trace"; nullptr for other values, which leave the
// pane as it is.
const char* RunStateText(int state);

// Pane 1 for the caret of an editor or text view: " Ln %7d, Col %d " with the 0-based line and column plus 1.
std::string CaretPaneText(int column, int line);
// Pane 1 for the document views: "Ln% 7d, Col% 4d" with the values as given.
std::string LineColumnPaneText(int line, int column);

// The caret position last shown in pane 1 (both -1 until the first call).
extern int g_CaretColumn;
extern int g_CaretLine;
// The text for pane 1 when the position differs from the one last shown (which it then becomes); nothing when it
// is the same, so that an unchanged position costs no repaint.
std::optional<std::string> CaretPaneUpdate(int column, int line);

// What panes 2 and 3 show. It keeps the texts it gave last, so that a change of the state that leaves the texts
// as they are touches no widget.
class StatusTexts {
public:
    struct Flags {
        int iceAttached = 0;
        int commLinkUp = 0;
        int sessionOpen = 0;
        int runState = 0;
        bool operator==(const Flags&) const = default;
    };
    struct Changes {
        std::optional<std::string> target;  // the new text of pane 2, when it changed
        std::optional<std::string> run;     // the new text of pane 3, when it changed
        bool Any() const { return target || run; }
    };

    // The texts for the flags, each when it differs from the one given last (which it then becomes).
    Changes Update(const Flags& flags);

private:
    std::optional<std::string> m_target;
    std::optional<std::string> m_run;
};

// The flags of the running program that panes 2 and 3 show (the debugger's session state, the emulator link and
// the run state).
StatusTexts::Flags StatusFlagsNow();
