/*
 * Defines the single shared conditional-assembly state, with every flag initially 0.
 */
#include "asm/front/cond_state.h"

CondState g_Cond;
