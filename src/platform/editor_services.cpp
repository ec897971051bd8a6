/*
 * Passes requests from the tool chain and the debugger to the editor implementation that the slot
 * currently holds, dropping source positions that name no line. It also decides which typed
 * characters survive the end of a run: InputEventClock turns an event's own time into one on the
 * guard's clock, and the typing guard compares that time with the moment it was armed.
 */
#include "platform/editor_services.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/service_slot.h"

int g_SavedEditCount = 0;
int g_SourcesEdited = 1;
int g_TrackLineEdits = 1;
int g_RebuildRequest = 0;
Event* g_FindDoneEvent = nullptr;
int g_NoSourceJump = 0;
TypingGuard g_TypingGuard;
InputEventClock g_InputEventClock;
std::int64_t (*g_TypingGuardClock)() = MilliCounter;

namespace {
ServiceSlot<IdeEditorServices, HeadlessEditor> g_editorSlot;
}

HeadlessEditor& HeadlessEditorServices() { return g_editorSlot.HeadlessInstance(); }
IdeEditorServices* SetIdeEditorServices(IdeEditorServices* services) { return g_editorSlot.Install(services); }
IdeEditorServices& IdeEditor() { return g_editorSlot.Current(); }

void EditCheckFilesChanged() { IdeEditor().CheckFilesChanged(); }
void EditRefreshProjectIndexes() { IdeEditor().RefreshProjectIndexes(); }
void OutResetBuildLocations(int clearList) { IdeEditor().ResetBuildLocations(clearList); }
void EditTakeSourcePathFromActiveView(std::string& targetPath) { IdeEditor().TakeSourcePathFromActiveView(targetPath); }
void EditWaitFindInFiles() { IdeEditor().WaitFindInFiles(); }
int EditMarkErrorLine(const std::string& file, int line) { return IdeEditor().MarkErrorLine(file, line); }

void AppShowSourcePosition(uint32_t line, int fileIndex)
{
    if (line == 0 || line == 0xFFFFFFFFu || line == 0xFFFFFFFEu)
        return;
    IdeEditor().ShowSourcePosition(line, fileIndex);
}

void AppShowFileLine(const std::string& path, int line)
{
    if (line == -1 || g_NoSourceJump)
        return;
    IdeEditor().ShowFileLine(path, line);
}

int AppActivateFileView(const std::string& path) { return IdeEditor().ActivateFileView(path); }
void EditRepaintMargins() { IdeEditor().RepaintMargins(); }

void EditArmTypingGuard()
{
    // The time goes in before the flag, so a check that sees this arming's flag also sees its
    // time. The other way round, a key could be measured against an earlier run's end and wrongly
    // disarm the guard.
    g_TypingGuard.armedMs.store(g_TypingGuardClock());
    g_TypingGuard.armed.store(1);
}

bool EditTypingGuardLetsThrough(std::int64_t keyPressedMs)
{
    if (!g_TypingGuard.armed.load())
        return true;
    // A press in the same millisecond still counts as typed ahead: armed at 5000, a key of 5000 is
    // dropped and the guard stays armed, while one of 5001 passes.
    if (keyPressedMs <= g_TypingGuard.armedMs.load())
        return false;
    g_TypingGuard.armed.store(0);
    return true;
}

void InputEventClock::Observe(std::uint64_t eventMs, std::int64_t nowMs)
{
    if (eventMs == 0)
        return;
    const std::int64_t lag = nowMs - static_cast<std::int64_t>(eventMs);
    // The window system's clock may wrap or restart: an offset that moves by more than an hour is a new clock,
    // not a long wait in the queue.
    constexpr std::int64_t kNewClock = 3'600'000;
    // Waiting in the queue only adds to the lag, so the smallest one is nearest the true offset.
    // Event 1000 arriving at 51000 sets the offset to 50000; event 2000 arriving at 52300 has lag
    // 50300, leaves it alone, and Map returns 52000.
    if (!m_known || lag < m_offset || lag - m_offset > kNewClock) {
        m_offset = lag;
        m_known = true;
    }
}

std::int64_t InputEventClock::Map(std::uint64_t eventMs, std::int64_t nowMs)
{
    if (eventMs == 0)
        return nowMs;
    Observe(eventMs, nowMs);
    // Observe leaves the offset no greater than this event's lag, so the result is at most nowMs.
    return std::min(nowMs, static_cast<std::int64_t>(eventMs) + m_offset);
}
