/*
 * Routes what the debugger core asks of the windows to one replaceable service object. DbgFrame()
 * returns the installed object, or a built-in one that forwards to the editor, Run window and
 * bar-mode functions. The recording variant instead appends a text for most calls to a list
 * guarded by a mutex, which a test reads with Take or Has. Callers fetch the object through
 * DbgFrame() for each use, so an exchange takes effect at the next call.
 */
#include "debugger/debug_frame.h"

#include "debugger/watch_lists.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "builder/build_globals.h"
#include "debugger/run_window.h"
#include "platform/editor_services.h"
#include "platform/ide_services.h"

namespace {
// Null selects the built-in services. The pointer is not owned: whoever installs an object must
// keep it alive until it is replaced.
std::atomic<DbgFrameServices*> g_installed{nullptr};
}

void ProgramDbgFrame::ShowSourcePosition(unsigned line, unsigned file)
{
    AppShowSourcePosition(line, static_cast<int>(file));
}
void ProgramDbgFrame::ActivateFileView(const std::string& path) { AppActivateFileView(path); }
void ProgramDbgFrame::ArmTypingGuard() { EditArmTypingGuard(); }
void ProgramDbgFrame::ShowRunWindowForRun() { DbgShowRunWindowForRun(); }
void ProgramDbgFrame::RunWindowAfterRun() { DbgRunWindowAfterRun(); }
void ProgramDbgFrame::ShowLcdDisplay() { DbgShowLcdDisplay(); }
bool ProgramDbgFrame::LcdDisplayOn() { return g_LcdDisplayOn.load() != 0; }
void ProgramDbgFrame::EnterDebugLayout()
{
    DbgResolveWatchLists();
    UiSetBarMode(4);
}
void ProgramDbgFrame::RefreshDebugViews() { DbgRefreshCallStackAndStatus(); }
// A session's end leaves the debug layout for the editor's: the project's (3), or without a project the layout of
// the start (2), whose bar states are kept under their own name. An end without a session (a build's check, a
// project change) leaves the layout in force alone.
void ProgramDbgFrame::LeaveDebugLayout()
{
    // Only the debug layout is left, so calling this when another layout is in force does not
    // change the bars.
    if (UiIsBarMode(4))
        UiSetBarMode(g_Project.open ? 3 : 2);
    // The execution point went with the session: the margins and the listing lose its arrow.
    EditRepaintMargins();
}

void ProgramDbgFrame::Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ProgramDbgFrame::Wait(Event& event, int timeoutMs)
{
    return event.Wait(timeoutMs);
}

void HeadlessDbgFrame::Record(std::string call)
{
    // The lock lets worker threads record while the test thread reads the list.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
}

void HeadlessDbgFrame::ShowSourcePosition(unsigned line, unsigned file)
{
    Record("show " + std::to_string(line) + ":" + std::to_string(file));
}
void HeadlessDbgFrame::ActivateFileView(const std::string& path) { Record("activate " + path); }
void HeadlessDbgFrame::ArmTypingGuard() { Record("guard"); }
void HeadlessDbgFrame::ShowRunWindowForRun() { Record("runWindow"); }
void HeadlessDbgFrame::RunWindowAfterRun() { Record("afterRun"); }
void HeadlessDbgFrame::ShowLcdDisplay() { Record("lcd"); }
void HeadlessDbgFrame::EnterDebugLayout() { Record("debugLayout"); }
void HeadlessDbgFrame::LeaveDebugLayout() { Record("editorLayout"); }
void HeadlessDbgFrame::RefreshDebugViews() { Record("refresh"); }
void HeadlessDbgFrame::CloseMainWindow() { Record("close"); }

void HeadlessDbgFrame::Sleep(int ms)
{
    Record("sleep " + std::to_string(ms));
    // The callback runs after Record has released the mutex, so it may itself call Take or Has;
    // std::mutex is not recursive and would otherwise deadlock.
    if (onSleep)
        onSleep();
}

bool HeadlessDbgFrame::Wait(Event& event, int timeoutMs)
{
    // Waits are real here and, unlike sleeps, leave no entry in the list.
    return event.Wait(timeoutMs);
}

std::vector<std::string> HeadlessDbgFrame::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> taken;
    // Swapping under the lock empties the list in the same step, so no call is lost or returned
    // twice.
    taken.swap(m_calls);
    return taken;
}

bool HeadlessDbgFrame::Has(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The whole text must match: "sleep" does not find "sleep 100".
    return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
}

DbgFrameServices* SetDbgFrameServices(DbgFrameServices* services)
{
    // The previous pointer comes back in the same atomic step, so a test can put it back
    // afterwards.
    return g_installed.exchange(services);
}

DbgFrameServices& DbgFrame()
{
    static ProgramDbgFrame program;
    // Loaded once, so the null test and the dereference see the same pointer even if another
    // thread exchanges it in between.
    DbgFrameServices* installed = g_installed.load();
    return installed ? *installed : program;
}
