/*
 * Defines the shared run state, constant-initialised so that it is ready before any dynamic
 * initialiser runs.
 */
#include "ice/base/ice_run_state.h"

constinit IceRunState g_IceRun;
