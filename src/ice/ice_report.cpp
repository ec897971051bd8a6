#include "ice/ice_report.h"

#include "platform/message_box.h"
#include "platform/run_state.h"

IceHostHooks g_IceHostHooks;

int IceReportError(const std::string& text, unsigned type)
{
    // The session ends and the running routine is told to stop before the box opens, so the debugger is idle
    // while the user reads the message.
    if (g_IceHostHooks.endSession)
        g_IceHostHooks.endSession();
    g_StopRequest = 1;
    return AppMessageBox(text, type);
}
