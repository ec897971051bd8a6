#include "asm/ui/code_option_services.h"

#include "asm/chipbound/code_options.h"
#include "asm/ui/code_option_dialog.h"
#include "platform/ui/ui_thread.h"

void InstallCodeOptionDialog()
{
    // Builds run on the user-interface thread; a call from another thread waits there for the user's answer.
    g_CodeOptionServices.runDialog = [](int editable) {
        int result = 2;
        RunOnUiThreadAndWait([&result, editable] { result = ChipRunCodeOptionDialog(editable); });
        return result;
    };
}

void UninstallCodeOptionDialog()
{
    g_CodeOptionServices.runDialog = nullptr;
}
