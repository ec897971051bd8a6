// The debugger's part in the editor's source windows: each shows the debugger's source view (CAsmView, with the
// source commands), a file is found in the last build's debug information, the listing repaints with the editors'
// margins, and the breakpoint rows follow the lines of the open documents.
#pragma once

// Fills the editor windows' links (editor/ui/editor_windows.h) and installs the breakpoint markers; the uninstall
// empties the links (the markers stay, as they were installed once).
void DbgInstallSourceWindowLinks();
void DbgUninstallSourceWindowLinks();
