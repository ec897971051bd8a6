#include "platform/ui/bar_host.h"

namespace {
BarHost* g_host = nullptr;
}

BarHost& UiBarHost()
{
    static BarHost noFrame;
    return g_host ? *g_host : noFrame;
}

BarHost* SetBarHost(BarHost* host)
{
    BarHost* before = g_host;
    g_host = host;
    return before;
}
