#include "tools/writer_launcher.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "platform/child_process.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "tools/image_file.h"

const char* const kSwiftWriterKey = "SWIFT_WRITER";
const char* const kSwiftWriterQuestion = "Start Swift Writer will stop ICE debug !!!";

namespace {

std::atomic<bool> g_writerRunning{false};
std::mutex g_waiterLock;
// The thread that waits for the writer. A writer still open when the program ends is left running: its waiter is
// let go rather than waited for.
struct Waiter {
    std::thread thread;
    ~Waiter()
    {
        if (thread.joinable())
            thread.detach();
    }
} g_waiter;

void JoinWaiter()
{
    std::thread waiter;
    {
        std::lock_guard<std::mutex> lock(g_waiterLock);
        waiter = std::move(g_waiter.thread);
    }
    if (waiter.joinable() && waiter.get_id() != std::this_thread::get_id())
        waiter.join();
}

// The end of the command, on the window's thread when a deliver hook is given.
void WriterEnded(int status)
{
    // The writer may have changed the emulator's code memory: the next debug start builds and loads afresh.
    g_LastBuildOk = 0;
    g_writerRunning = false;
    if (status < 0)
        AppMessageBox("Swift Writer could not be waited for !!!", kMbOk | kMbIconQuestion);
    else if (status >= kProcessSignalBase)
        AppMessageBox(ToolFormat("Swift Writer was ended by signal %d !!!", status - kProcessSignalBase),
                      kMbOk | kMbIconQuestion);
    else if (status != 0)
        AppMessageBox(ToolFormat("Swift Writer ended with exit status %d !!!", status), kMbOk | kMbIconQuestion);
}

}  // namespace

std::string ToolSwiftWriterPath()
{
    const std::string value = ProfileGetString(g_IdeIniPath, "INI", kSwiftWriterKey, "");
    if (value.empty())
        return {};
    const std::string path = AppNormalizePath(value);
    return path.front() == '/' ? path : AppProgramRelPath(path);
}

std::vector<std::string> ToolSwiftWriterArguments()
{
    return {g_LastImagePath, g_CurrentChip.name, AppProgramFilePath("BIT_FILE", "Q3KE_TEST", ".BIT")};
}

bool ToolRunSwiftWriter(const SwiftWriterHooks& hooks)
{
    if (g_writerRunning)
        return false;
    const std::string program = ToolSwiftWriterPath();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0 || !AppFileExists(program)) {
        AppMessageBox(program.empty()
                          ? std::string("No Swift Writer program is set: give its path as SWIFT_WRITER in section "
                                        "[INI] of K7ASM.INI !!!")
                          : "The Swift Writer program " + program +
                                " (SWIFT_WRITER in section [INI] of K7ASM.INI) is not an executable file !!!",
                      kMbOk | kMbIconQuestion);
        return false;
    }
    if (AppMessageBox(kSwiftWriterQuestion, kMbOkCancel | kMbIconWarning) != kIdOk)
        return false;
    // The writer needs the port or the USB device that a debug session holds.
    if (hooks.sessionOpen && hooks.sessionOpen() && hooks.stopDebugging && !hooks.stopDebugging())
        return false;

    JoinWaiter();
    const long pid = AppSpawnProcess(program, ToolSwiftWriterArguments());
    if (pid < 0) {
        AppMessageBox("Can't start Swift Writer " + program + " !!!", kMbOk | kMbIconQuestion);
        return false;
    }
    g_writerRunning = true;
    std::lock_guard<std::mutex> lock(g_waiterLock);
    g_waiter.thread = std::thread([pid, deliver = hooks.deliver] {
        const int status = AppWaitProcess(pid);
        if (deliver)
            deliver([status] { WriterEnded(status); });
        else
            WriterEnded(status);
    });
    return true;
}

bool ToolUpdateSwiftWriter()
{
    return g_TargetBusy.load() == 0 && !g_writerRunning;
}

bool ToolSwiftWriterRunning()
{
    return g_writerRunning;
}

void ToolWaitSwiftWriter()
{
    JoinWaiter();
}
