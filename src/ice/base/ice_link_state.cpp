/*
 * Storage for the connect's optional hooks, all null until other code installs them.
 */
#include "ice/base/ice_link_state.h"

IceUsbConnectHooks g_IceUsbHooks;
int (*g_IceDetectType1)(int port) = nullptr;
