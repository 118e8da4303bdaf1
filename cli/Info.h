// --info: what the reader finds in each input, as text or as JSON.
#pragma once

#include <string>

#include "cli/CommandLine.h"
#include "core/ResultCode.h"

namespace audio::cli {

// Opens `path` as --info does: the reader's result and, when it refuses the
// file, why (the system's reason, or what the reader found wrong).
[[nodiscard]] ResultCode ReaderVerdict(const std::string& path, std::string* reason);

// Prints the information of every input; 1 if any of them failed.
int ShowInfo(const Options& options);

}  // namespace audio::cli
