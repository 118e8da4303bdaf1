// --info: what the reader finds in each input, as text or as JSON.
#pragma once

#include "cli/CommandLine.h"

namespace audio::cli {

// Prints the information of every input; 1 if any of them failed.
int ShowInfo(const Options& options);

}  // namespace audio::cli
