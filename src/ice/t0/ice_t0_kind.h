// The E.V.-board emulator (type 0) as an emulator kind: its set-up, image download, target memory and code-word
// write, its run commands, its trace and cycle counter, and its register breakpoint.
#pragma once

class IceKind;

// The type-0 kind.
IceKind& IceType0Kind();
// Puts the type-0 kind into the emulator dispatch, Run to Cursor's line scan into the run commands and the run to
// a source line into the link's services.
void IceInstallType0Kind();
