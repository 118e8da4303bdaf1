// The library's version as text ("0.1"), the same that CMake's project
// version and the DLL's version resource carry.
#pragma once

namespace audio {

const char* LibraryVersion();

}  // namespace audio
