// Many inputs converted into one folder, several at once.
#pragma once

#include <string>

#include "cli/CommandLine.h"

namespace audio::cli {

// The output path of `input` in `folder`, with `extension` if not empty.
std::string BatchOutputPath(const std::string& input, const std::string& folder,
                            const std::string& extension);

// Converts every input; one line per file and a summary. 1 if any failed,
// 2 when the batch was refused before any conversion (an output that is an
// input, two inputs to one output).
int RunBatch(const Options& options);

}  // namespace audio::cli
