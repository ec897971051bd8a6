// The Go loop with whatever services are installed, called through their hooks.
#include "sim/sim_go_steps.h"

namespace sim_step::go {

template GoEnd FusedSteps<HookedGoPolicy>(uint64_t& budget);

}  // namespace sim_step::go
