/*
 * Keeps the current host pointer and swaps it without locking or deleting.
 */
#include "sim/sim_host.h"

SimHost* g_SimHost = nullptr;
AddressSourceRecord g_PcSourcePos{};

SimHost* SimSetHost(SimHost* host)
{
    SimHost* before = g_SimHost;
    g_SimHost = host;
    return before;
}
