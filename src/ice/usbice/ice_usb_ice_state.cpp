/*
 * Holds the one emulator record, ready before any dynamic initialisation.
 */
#include "ice/usbice/ice_usb_ice_state.h"

constinit IceUsbIceState g_IceUsb;
