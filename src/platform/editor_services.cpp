#include "platform/editor_services.h"

#include "platform/clock.h"
#include "platform/service_slot.h"

int g_SavedEditCount = 0;
int g_SourcesEdited = 1;
int g_TrackLineEdits = 1;
int g_RebuildRequest = 0;
Event* g_FindDoneEvent = nullptr;
int g_NoSourceJump = 0;
TypingGuard g_TypingGuard;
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
    g_TypingGuard.lastKeyMs.store(g_TypingGuardClock());
    g_TypingGuard.armed.store(1);
}

bool EditTypingGuardLetsThrough()
{
    if (!g_TypingGuard.armed.load())
        return true;
    const std::int64_t now = g_TypingGuardClock();
    if (now - g_TypingGuard.lastKeyMs.load() > kTypingGuardPauseMs) {
        g_TypingGuard.armed.store(0);
        return true;
    }
    g_TypingGuard.lastKeyMs.store(now);
    return false;
}
