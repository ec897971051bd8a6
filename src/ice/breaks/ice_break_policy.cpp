#include "ice/breaks/ice_break_policy.h"

int g_IceSwBreaksAllowed = 0;
int g_IceRangeCapableEv = 0;
int g_IceWindowStep = 0;
std::atomic<int> g_IceSwBreakResume{0};
