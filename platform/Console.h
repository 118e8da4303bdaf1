// The standard streams as the system sees them: a terminal or not, text or
// binary.
#pragma once

#include <cstdio>

namespace audio::platform {

// True when `stream` is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes `stream` pass bytes unchanged: Windows' C runtime translates line
// ends on text streams; elsewhere there is nothing to do.
void SetBinaryMode(std::FILE* stream);

}  // namespace audio::platform
