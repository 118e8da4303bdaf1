// The name of the temporary file a conversion writes before it is moved to
// its target.
#pragma once

#include <string>

namespace audio::cli {

// A name in the target's folder that ends in the target's extension, exactly
// as the writer look-up sees it (everything after the path's last dot), so
// that the temporary file gets the same writer as the target would. `process`
// and `attempt` make it unique.
std::string TempNameFor(const std::string& target, unsigned process, int attempt);

}  // namespace audio::cli
