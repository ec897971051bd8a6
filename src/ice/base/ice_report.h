// The emulator link's one failure reporter, and what the link needs from the layers above it. The debug session
// and the build live above the link; the start-up wiring (CoreInstall) fills IceHostHooks with them, so that the
// link never includes a higher layer. An empty hook does nothing (a reader answers 0).
#pragma once

#include <cstdint>
#include <string>

struct AddressSourceRecord;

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
    // The debugger's target-ready flag: 0 makes the next Step or Go reset the target first.
    void (*setTargetReady)(int ready) = nullptr;

    // What a run of the target on the board uses of the debugger and the simulator.
    void (*runBegin)() = nullptr;                 // every run command's frame (the simulator's SimRunBegin)
    void (*runEnd)() = nullptr;                   // ... and its end (SimRunEnd)
    int (*debugNopConsumed)() = nullptr;          // 1 when a debug pseudo-instruction at the PC was consumed
    int (*shouldBreakAtPc)() = nullptr;           // non-zero to stop at the PC (its breakpoint)
    void (*recordPcOperand)() = nullptr;          // the RAM operand of the instruction at the PC into the ring
    int (*checkRegisterBreak)(int mode) = nullptr;  // non-zero when the register breakpoint stops the run
    void (*resendRegisterBreak)() = nullptr;      // the register breakpoint given to the board again
    void (*latchStopState)() = nullptr;           // the stop latched after every run command
    void (*setPreviousPc)(int pc) = nullptr;      // the PC before a step
    void (*addRunErrors)(int flags) = nullptr;    // ORed into the run-control error flags
    int (*simBreakSet)() = nullptr;               // the simulator's breakpoint result after a pseudo-instruction
    void (*setRunWindowState)(int state) = nullptr;
    int (*lcdRefreshPeriodic)() = nullptr;        // 1: the LCD is refreshed every 250 ms while the target runs
    int (*lcdShown)() = nullptr;                  // 1 while the Run window is the LCD display
    int (*mainWindowMinimised)() = nullptr;
    void (*showPcLine)() = nullptr;               // the main window shows the PC's line (WM_IDE_NOTIFY code 5)
    void (*setCycles)(uint32_t total, uint32_t interval) = nullptr;  // the cycle counter and the last interval's
    // The source position Run to Cursor runs to (the debugger's g_PcSourcePos), and the PC's record stored there.
    AddressSourceRecord* (*cursorPosition)() = nullptr;
    int (*lineHasEnabledBreakpoint)(int file, int line) = nullptr;
    void (*resetTraceReadPosition)() = nullptr;   // the trace is read again from its first entry
};
extern IceHostHooks g_IceHostHooks;

// Ends the debug session, sets g_StopRequest and shows the text through AppMessageBox with the type given (0x20
// for failures, 0x40 for information); returns the box's answer. After a lost link (IceReportLinkLost) the cause
// has been told: the box is not shown again and the type's default answer is returned.
int IceReportError(const std::string& text, unsigned type);

// What the link knows of a lost connection: a transfer that failed (the device gone, an I/O error, a USB error or
// time-out) or a board that stopped answering. Until the next connect (the user's Reset) nothing more is sent to
// the board, the debugger's operations do nothing, and no further message is shown. A reset is an assignment of
// IceLinkFaultState{}; IceConnect makes it.
struct IceLinkFaultState {
    int lost = 0;
    std::string message;  // what the user was told
};
extern IceLinkFaultState g_IceLinkFault;
inline bool IceLinkLost() { return g_IceLinkFault.lost != 0; }
// The link is lost: the first time in a connection the session ends with the message (question icon), as
// IceReportError ends it; later calls only set g_StopRequest again.
void IceReportLinkLost(const std::string& message);
// What the user is told to do after a lost transfer.
inline constexpr char kIceLinkLostAdvice[] = "Check the emulator's cable and power, then press Reset to connect again.";
// The message of a failed transfer: the link's own text, the cause (the device, the port, the error's text) and what
// to do, one to a line.
std::string IceLinkLostText(const std::string& text, const std::string& cause);
// A message box of the emulator link: after a lost link the cause has been told, and the messages that follow from
// it (a read that found no answer, an emulator that seems to sleep) are not shown; the type's default answer is
// returned instead.
int IceMessageBox(const std::string& text, unsigned type);
int IceMessageBoxCaption(const std::string& text, const std::string& caption, unsigned type);
// The message of an emulator that does not answer.
inline constexpr char kIceCannotFind[] = "Can not find ICE !\nCheck ICE Power or connection !";
