// The loops REPEAT, FOR and FORC and their early end EXITM. Each collects its body with the macro processor's
// body collector (the loop parameter, when there is one, as the body's single parameter) and pushes it as a loop
// frame; the reader runs the passes.
#pragma once

void AsmDirRepeat();
void AsmDirFor();
void AsmDirForc();
void AsmDirExitm();

void AsmInstallLoopDirectives();
