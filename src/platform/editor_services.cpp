#include "platform/editor_services.h"

int g_SavedEditCount = 0;
int g_SourcesEdited = 1;
int g_TrackLineEdits = 1;

namespace {
IdeEditorServices* g_installedEditor = nullptr;
}

HeadlessEditor& HeadlessEditorServices()
{
    static HeadlessEditor editor;
    return editor;
}

IdeEditorServices* SetIdeEditorServices(IdeEditorServices* services)
{
    IdeEditorServices* before = g_installedEditor;
    g_installedEditor = services;
    return before;
}

IdeEditorServices& IdeEditor()
{
    return g_installedEditor ? *g_installedEditor : HeadlessEditorServices();
}

void EditCheckFilesChanged() { IdeEditor().CheckFilesChanged(); }
void EditRefreshProjectIndexes() { IdeEditor().RefreshProjectIndexes(); }
void OutResetBuildLocations(int clearList) { IdeEditor().ResetBuildLocations(clearList); }
