// How many processors this process may run on: its affinity where the
// system has one (taskset, a container's CPU set), so that a conversion
// pinned to one core does not plan threads for cores it cannot use.
#pragma once

namespace audio::platform {

// At least 1.
int UsableCores();

}  // namespace audio::platform
