#include "builder/builder_install.h"

#include "asm/asm_install.h"
#include "builder/module_symbol_sections.h"

void BuilderInstall()
{
    AsmInstall();
    // The module file's register and RAM symbol sections.
    LinkInstallSymbolSections();
}
