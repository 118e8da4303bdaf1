// The process's standard streams as files: reading the standard input,
// a handle of its own on the standard output, and the folder for temporary
// files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/File.h"

namespace audio::platform {

// Reads what the standard input has, up to `size` bytes; `*got` is 0 at its
// end. False with the reason on an error.
[[nodiscard]] bool ReadStandardInput(char* buffer, std::uint32_t size, std::uint32_t* got,
                                     std::string* reason);

// A handle of its own on the standard output, for the writer to take over;
// kInvalidFile with the reason when there is none.
[[nodiscard]] FileHandle DuplicateStandardOutput(std::string* reason);

// True when the standard output is the file `path` (a redirection into the
// input), which writing would destroy.
bool StandardOutputIs(const std::string& path);

// The folder for temporary files: TMPDIR (TEMP on Windows) or the system's.
std::string TemporaryFolder();

}  // namespace audio::platform
