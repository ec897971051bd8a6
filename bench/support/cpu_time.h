// The CPU time a benchmark reports beside the wall time: of the whole process (every thread it runs), or of the
// calling thread alone.
#pragma once

#include <time.h>

inline double BenchCpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
