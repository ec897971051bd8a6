// The Swift Writer command: the chip writer is the user's own program, whose path is the key SWIFT_WRITER of
// section [INI] in K7ASM.INI. The command asks first (the writer takes the emulator's port or USB device, so a
// debug session ends), starts the program with the last image, the chip name and the writer's FPGA file, and
// returns; the program is waited for on a thread of its own, so that the window stays responsive and the command
// is disabled meanwhile. When the writer has ended, the last build counts as not successful and an exit status
// other than 0 is reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The settings key of the writer program's path (section INI of K7ASM.INI).
extern const char* const kSwiftWriterKey;
// The question before the writer starts (OK/Cancel).
extern const char* const kSwiftWriterQuestion;

// What the command needs from the layers above the tools.
struct SwiftWriterHooks {
    std::function<bool()> sessionOpen;    // a debug session is open
    std::function<bool()> stopDebugging;  // ends the session; false when the user kept it
    // Runs the end of the command (the build flag, the exit status's message) on the window's thread; empty:
    // on the thread that waited for the writer.
    std::function<void(std::function<void()>)> deliver;
};

// The writer program named by the setting: an absolute path as it stands, any other relative to the program
// folder; empty when the key is not set.
std::string ToolSwiftWriterPath();
// The writer's arguments: the last image written, the chip name and the FPGA file BIT_FILE/Q3KE_TEST.BIT of the
// program folder.
std::vector<std::string> ToolSwiftWriterArguments();

// The command: true when the writer was started (it may still be running).
bool ToolRunSwiftWriter(const SwiftWriterHooks& hooks);
// The command's enable rule: the target idle and no writer running.
bool ToolUpdateSwiftWriter();
// True while a writer started by the command has not ended (its end not yet delivered).
bool ToolSwiftWriterRunning();
// Waits until the writer's end has been handled on the waiting thread (with a `deliver` hook, until it has been
// handed over); for shutdown and for tests.
void ToolWaitSwiftWriter();
