// The Go loop with the clock and the trace built in (the debug session's own).
#include "sim/sim_go_steps.h"

namespace sim_step::go {

template GoEnd FusedSteps<FastPolicy<true, true>>(uint64_t& budget);

}  // namespace sim_step::go
