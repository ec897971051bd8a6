/*
 * Hooks the debugger into the editor's windows by filling the functions in EditWindowLinks(), and
 * unhooks it by putting a default-constructed set back.
 */
#include "debugger/ui/source_window_links.h"

#include "debugger/source_lines.h"
#include "debugger/ui/asm_view.h"
#include "debugger/ui/breakpoint_markers.h"
#include "debugger/ui/disassembly_view.h"
#include "editor/ui/editor_windows.h"

void DbgInstallSourceWindowLinks()
{
    EditorWindowLinks& links = EditWindowLinks();
    links.createView = [](CMEditDoc* doc, QWidget* parent) -> CMEditView* { return new CAsmView(doc, parent); };
    links.projectIndexOfPath = [](const std::string& path) { return DbgFileIndexOfPath(path.c_str()); };
    links.marginsRepainted = DbgInvalidateDisassemblyView;
    // The breakpoint rows follow their lines like the location lists.
    AppInstallBreakpointMarkers();
}

void DbgUninstallSourceWindowLinks()
{
    // This resets every link at once, not just the three assigned above.
    EditWindowLinks() = EditorWindowLinks{};
}
