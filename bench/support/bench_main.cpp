// The main of every benchmark program: the start-up wiring, then the benchmarks.
#include <benchmark/benchmark.h>

#include "debugger/core_install.h"

int main(int argc, char** argv)
{
    CoreInstall();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
