#include "platform/editor_services.h"

#include "platform/service_slot.h"

int g_SavedEditCount = 0;
int g_SourcesEdited = 1;
int g_TrackLineEdits = 1;
int g_RebuildRequest = 0;
Event* g_FindDoneEvent = nullptr;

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
