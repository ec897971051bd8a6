#include "ice/base/ice_link_state.h"

int g_IceActivePort = 0;

int g_IceLinkAlive = 0;
int g_IceUsbLoaded = 0;
int g_IceLptOverUsb = 0;
int g_IceAdapterOpened = 0;
int g_IceUsbNoPower = 0;
int g_IceClockFault = 0;
int g_IceVersionQueryDone = 0;
int g_IceDownloadCommand = 0;

IceUsbConnectHooks g_IceUsbHooks;
int (*g_IceDetectType1)(int port) = nullptr;
