// The Go loop with the clock built in.
#include "sim/sim_go_steps.h"

namespace sim_step::go {

template GoEnd FusedSteps<FastPolicy<true, false>>(uint64_t& budget);

}  // namespace sim_step::go
