// The debugger's source of the editor's data tips: DbgBuildHoverText in place of the headless source, which has
// nothing to say.
#pragma once

// Installs the source in place of the headless one (the main frame does it with the debugger's frame services); a
// source installed before stays. The uninstall puts the headless one back.
void DbgInstallDataTips();
void DbgUninstallDataTips();
