/*
 * Loads a library, looks up an export and calls it with a prepared block, stopping with a message
 * at the first step that fails.
 */
#include "sim/sim_dll_transfer.h"

#include "platform/message_box.h"

DynLibrary SimCallDllTransfer(const std::string& name, const char* exportName, const std::function<void*()>& fill)
{
    DynLibrary library;
    if (!library.Load(name + ".DLL")) {
        AppMessageBox("Can't find " + name + ".DLL", kMbIconQuestion);
        return DynLibrary();
    }
    const auto call = library.ExportAs<SimDllTransferExport>(exportName);
    if (!call) {
        AppMessageBox("Can't get proc address", kMbIconQuestion);
        return DynLibrary();
    }
    // fill runs only once the export is found; without a fill routine the export gets null.
    void* block = fill ? fill() : nullptr;
    if (call(block) == 0) {
        AppMessageBox("The version is different from " + name + ".DLL", kMbIconQuestion);
        return DynLibrary();
    }
    return library;
}
