/*
 * Defines g_Cond, the one CondState object the whole program shares.
 */
#include "asm/cond_state.h"

CondState g_Cond;
