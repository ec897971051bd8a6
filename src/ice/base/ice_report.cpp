#include "ice/base/ice_report.h"

#include "ice/base/ice_host.h"

#include "platform/message_box.h"
#include "platform/run_state.h"

IceLinkFaultState g_IceLinkFault;

namespace {

void EndSession()
{
    if (IceHost* host = IceCurrentHost())
        host->EndSession();
    g_StopRequest = 1;
}

}  // namespace

int IceReportError(const std::string& text, unsigned type)
{
    // The session ends and the running routine is told to stop before the box opens, so the debugger is idle
    // while the user reads the message.
    EndSession();
    return IceMessageBox(text, type);
}

void IceReportLinkLost(const std::string& message)
{
    if (g_IceLinkFault.lost) {
        g_StopRequest = 1;
        return;
    }
    // Marked before the box opens: whatever runs while it is shown finds the link lost and stays silent.
    g_IceLinkFault.lost = 1;
    g_IceLinkFault.message = message;
    EndSession();
    AppMessageBox(message, kMbIconQuestion);
}

std::string IceLinkLostText(const std::string& text, const std::string& cause)
{
    return text + "\n" + cause + "\n" + kIceLinkLostAdvice;
}

int IceMessageBox(const std::string& text, unsigned type)
{
    return g_IceLinkFault.lost ? MessageBoxDefaultAnswer(type) : AppMessageBox(text, type);
}

int IceMessageBoxCaption(const std::string& text, const std::string& caption, unsigned type)
{
    return g_IceLinkFault.lost ? MessageBoxDefaultAnswer(type) : AppMessageBoxCaption(text, caption, type);
}
