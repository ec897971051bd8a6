#include "builder/builder_install.h"

#include "asm/asm_install.h"

void BuilderInstall()
{
    AsmInstall();
}
