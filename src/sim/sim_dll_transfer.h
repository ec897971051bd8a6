// The loader of a program's companion transfer library (DLL/NAME.DLL in the program folder) with its version
// handshake: the caller's fill routine prepares a parameter block, the library's export answers whether it speaks
// that version. The block's contents and the export's meaning belong to the caller.
#pragma once

#include <functional>
#include <string>

#include "platform/dynlib.h"

// The export's form: non-zero when the library accepts the block.
using SimDllTransferExport = int (*)(void* block);

// Loads DLL/<name>.DLL, finds the export, lets `fill` prepare the block and calls the export with it. Returns the
// loaded library (the caller keeps it as long as it uses it), or an unloaded one after the message
// "Can't find %s.DLL", "Can't get proc address" or "The version is different from %s.DLL".
DynLibrary SimCallDllTransfer(const std::string& name, const char* exportName, const std::function<void*()>& fill);
