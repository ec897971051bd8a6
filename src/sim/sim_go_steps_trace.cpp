// The Go loop with the trace built in.
#include "sim/sim_go_steps.h"

namespace sim_step::go {

template GoEnd FusedSteps<FastPolicy<false, true>>(uint64_t& budget);

}  // namespace sim_step::go
