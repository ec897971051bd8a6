/*
 * Defines the shared policy object; constinit makes it ready before dynamic initialisation.
 */
#include "ice/breaks/ice_break_policy.h"

constinit IceBreakPolicy g_IceBreakPolicy;
