// The forced errors (.ERR and its conditional forms), the listing switches, the expected-message directive
// .CATCH and TITLE.
#pragma once

void AsmDirErr();
void AsmDirErre();
void AsmDirErrnz();
void AsmDirErrb();
void AsmDirErrnb();
void AsmDirErrdef();
void AsmDirErrndef();
void AsmDirErridn();
void AsmDirErridni();
void AsmDirErrdif();
void AsmDirErrdifi();

void AsmDirList();
void AsmDirNoList();
void AsmDirListIf();
void AsmDirNoListIf();
void AsmDirListMacro();
void AsmDirNoListMacro();
void AsmDirListMacroAll();

void AsmDirCatch();
void AsmDirTitle();

void AsmInstallControlDirectives();
