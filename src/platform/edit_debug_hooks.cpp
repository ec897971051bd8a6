/*
 * Defines the one shared hook table, whose slots start null.
 */
#include "platform/edit_debug_hooks.h"

EditDebuggerHooks g_EditDebuggerHooks;
