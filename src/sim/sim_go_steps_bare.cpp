// The Go loop with neither the clock nor the trace built in.
#include "sim/sim_go_steps.h"

namespace sim_step::go {

template GoEnd FusedSteps<FastPolicy<false, false>>(uint64_t& budget);

}  // namespace sim_step::go
