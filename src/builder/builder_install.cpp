#include "builder/builder_install.h"

#include "asm/asm_install.h"
#include "builder/call_depth.h"
#include "builder/module_symbol_sections.h"
#include "builder/ram_allocation.h"

void BuilderInstall()
{
    AsmInstall();
    // The module file's register and RAM symbol sections.
    LinkInstallSymbolSections();
    // The call-depth analysis hands the procedures it finds to the RAM allocation.
    g_CallDepthHooks.buildProcTable = [](const uint16_t* marks, uint32_t count) { LinkBuildProcTable(marks, count); };
    g_CallDepthHooks.markProcEntries = LinkMarkProcEntries;
    g_CallDepthHooks.addProcCall = LinkAddProcCall;
}
