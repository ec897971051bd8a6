// The debugger's source of the editor's data tips: DbgBuildHoverText in place of the headless source, which has
// nothing to say.
#pragma once

// Installs the source (the main frame does it with the debugger's frame services); the uninstall puts the one
// before back.
void DbgInstallDataTips();
void DbgUninstallDataTips();
