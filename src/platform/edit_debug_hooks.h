// What the editor's source views ask of the debugger, which sits beside the editor: the ids of the breakpoint
// icons, the execution point's and the chosen call-stack entry's lines, the breakpoint toggle of the caret line,
// and the pin stimulus's share of the keys. The debugger fills every slot in CoreInstall, which the program and
// the test programs that build views run first; the icons' ids and the toggle's results are the words both use.
#pragma once

#include <string>

// The margin icons of breakpoints.
enum BreakpointIcon : int { kIconBreakEnabled = 362, kIconBreakDisabled = 364, kIconBreakHardware = 365 };

// The icons of the execution point, drawn in this order.
enum ExecutionPointIcon : unsigned {
    kExecIconRegisterBreak = 1u << 0,  // icon 372: the stop's error flags have bit 0x10
    kExecIconHardStop = 1u << 1,       // icon 361: the stop's error flags have bit 0x10000
    kExecIconPc = 1u << 2,             // icon 370: the execution point itself
};

// Results of a breakpoint toggle.
enum : int { kToggleSet = 0, kToggleRemoved = 1, kToggleFull = 2, kToggleNoCode = 3 };

struct EditDebuggerHooks {
    // The icon (BreakpointIcon) of the breakpoint whose row + 1 a line's marker holds; 0 for none.
    int (*breakpointIconId)(int rowPlusOne) = nullptr;
    // The ExecutionPointIcon bits of a document line with this number in the document with this project index.
    unsigned (*executionPointIcons)(int lineNumber, int projectIndex) = nullptr;
    // Whether such a line is the line of the call-stack entry chosen in the Variable bar.
    bool (*isCallStackLine)(int lineNumber, int projectIndex) = nullptr;
    // Sets or removes the breakpoint of a 1-based line of a file (a result above); *entry: the row + 1 that the
    // line's marker holds (0 none), receives the new one. noBaseLine non-zero: the document is modified.
    int (*toggleBreakpoint)(const std::string& path, int line, int* entry, int noBaseLine) = nullptr;
    // Offers a key press (release false) or release to the pin stimulus; true when it took it. key is the window
    // system's key code, whose letter and digit keys' codes are their upper-case characters.
    bool (*offerStimulusKey)(int key, bool shift, bool control, bool autoRepeat, bool release) = nullptr;
};
extern EditDebuggerHooks g_EditDebuggerHooks;
