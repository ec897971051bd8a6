// The directives that pull other files in: INCLUDE assembles a source in place (a protected .SCR source through
// the enciphered input frame), INCLUDESTD one under the program folder, INCLUDEBIN copies a binary file into the
// code image word by word, and .WAV2PCM packs the samples of an 8-bit WAV recording into code words.
// .REASSEMBLY names the source that the Assembly command builds after this one.
#pragma once

#include <string>

struct SymbolRecord;

void AsmDirInclude();
void AsmDirIncludeStd();
void AsmIncludeBinary(SymbolRecord* label);
void AsmIncludeWave();
// .REASSEMBLY file: the source that the Assembly command builds next when this build succeeds.
void AsmDirReassembly();

// Assembles a source with the listing switched off; the listing state and the pending line start are restored
// afterwards.
void AsmAssembleFileUnlisted(const char* path, int mode);
// Assembles a protected source when `path` starts with the protected header (true), else false (nothing read).
bool AsmIncludeProtected(const std::string& path);

void AsmInstallIncludeDirectives();
