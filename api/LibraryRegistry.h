// The format registry of the library, filled when the library is loaded.
#pragma once

#include "core/FormatRegistry.h"

namespace audio {

// The registry with every format of the library registered.
const FormatRegistry& LibraryRegistry();

// Empties `registry` and registers every format family in the library's
// fixed order: AU, MP2 writer, MP3 writers, MPEG readers, WAV.
void RegisterAllFormats(FormatRegistry& registry);

}  // namespace audio
