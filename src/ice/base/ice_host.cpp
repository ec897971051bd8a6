/*
 * Holds one unowned host pointer; installing another returns the old one for restoring.
 */
#include "ice/base/ice_host.h"

namespace {
IceHost* g_installedIceHost = nullptr;
}  // namespace

IceHost* IceCurrentHost()
{
    return g_installedIceHost;
}

IceHost* IceSetHost(IceHost* host)
{
    IceHost* before = g_installedIceHost;
    g_installedIceHost = host;
    return before;
}
