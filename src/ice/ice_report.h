// The emulator link's one failure reporter, and what the link needs from the layers above it. The debug session
// and the build live above the link; the start-up wiring (CoreInstall) fills IceHostHooks with them, so that the
// link never includes a higher layer. An empty hook does nothing (a reader answers 0).
#pragma once

#include <string>

struct IceHostHooks {
    void (*endSession)() = nullptr;          // ends the debug session
    int (*lastBuildOk)() = nullptr;          // 1 when the current target has been built successfully
    void (*markBuildNotDone)() = nullptr;    // the next debug command must build again
    void (*setAccumulator)(int value) = nullptr;  // the target's A value as the emulator read it
    int (*targetPc)() = nullptr;                  // the target's program counter
    void (*setTargetPc)(int pc) = nullptr;
    void (*clearRunErrors)() = nullptr;           // the simulator's run-control error flags cleared
    std::string (*targetPath)() = nullptr;        // the current target's path (its .INI holds the rolling code)
    int (*lcdVisible)() = nullptr;                // 1 while the LCD display window is shown
    int (*accumulator)() = nullptr;               // the A value to give the target before it runs again
    void (*waitCursor)(int on) = nullptr;         // the wait cursor shown (1) or taken away (0)
};
extern IceHostHooks g_IceHostHooks;

// Ends the debug session, sets g_StopRequest and shows the text through AppMessageBox with the type given (0x20
// for failures, 0x40 for information); returns the box's answer.
int IceReportError(const std::string& text, unsigned type);
