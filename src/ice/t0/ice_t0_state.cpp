/*
 * Defines the one shared record, which starts with its default values.
 */
#include "ice/t0/ice_t0_state.h"

IceT0State g_IceT0;
