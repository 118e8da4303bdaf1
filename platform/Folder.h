// The folder operations of the tool's batch work: listing a folder,
// removing a file, the current folder, and how names compare.
#pragma once

#include <string>
#include <vector>

namespace audio::platform {

// The regular files of a folder (no links, no folders); empty when it
// cannot be read.
std::vector<std::string> RegularFilesIn(const std::string& folder);

// Removes the file `path`; false when the system refuses.
[[nodiscard]] bool RemoveFile(const std::string& path);

// The current folder: on POSIX systems the shell's name for it ($PWD) when
// that still names it, as the user sees and writes it; empty when the
// system does not say.
std::string CurrentFolder();

// True when `path` starts with a drive ("C:"), which makes it absolute on
// Windows; false elsewhere.
bool StartsWithDrive(const std::string& path);

// True when two names of a path name the same entry: byte for byte, and on
// Windows, whose names do not tell case apart, ASCII letters in either case.
bool SameEntryName(const std::string& a, const std::string& b);

}  // namespace audio::platform
