/*
 * Defines the debugger's callback table, null at start, and a zeroed source record.
 */
#include "sim/sim_debugger_hooks.h"

SimDebuggerHooks g_SimDebuggerHooks;
AddressSourceRecord g_PcSourcePos{};
