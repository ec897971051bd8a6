#include "platform/ui/bar_host.h"

#include "platform/service_slot.h"

namespace {
// Until the shell installs the frame's host: the base class, which answers as without a frame.
ServiceSlot<BarHost, BarHost> g_host;
}

BarHost& UiBarHost()
{
    return g_host.Current();
}

BarHost* SetBarHost(BarHost* host)
{
    return g_host.Install(host);
}
