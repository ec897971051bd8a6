// The older printer-port emulator (type 1) as an emulator kind: its connection, target memory, code words, image
// download and run commands.
#pragma once

class IceKind;

// The type-1 kind.
IceKind& IceType1Kind();
// Puts the type-1 kind into the emulator dispatch and its detection into the connect.
void IceInstallType1Kind();
