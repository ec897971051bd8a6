/*
 * Edits the reset options through a copy; a null or cancelled dialog leaves the settings
 * unchanged.
 */
#include "debugger/reset_option.h"

DbgResetOptions g_DbgResetOptions;
DbgResetOptions g_DbgResetOptionCopies;

void DbgResetOptionCommand(bool (*runDialog)(DbgResetOptions& copies))
{
    g_DbgResetOptionCopies = g_DbgResetOptions;
    if (runDialog && runDialog(g_DbgResetOptionCopies))
        g_DbgResetOptions = g_DbgResetOptionCopies;
}
