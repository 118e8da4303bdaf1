// What the tool asks of a path before it converts: whether it exists, is a
// folder, can be read or is a special file, how two names of it compare, and
// making the folders of an output. Paths are in the ANSI code page on
// Windows, as the tool receives them.
#pragma once

#include <string>

namespace audio::platform {

// True when something of that name exists (a file, a folder, a link).
bool PathExists(const std::string& path);

// True when `path` names a folder (or a link to one).
bool IsFolder(const std::string& path);

// The system's explanation of why `path` cannot be opened for reading, or
// empty when it can. It never waits for a writer of a FIFO.
std::string WhyCannotRead(const std::string& path);

// "not a regular file (a FIFO)" when `path` names a FIFO, a socket or a
// device, which a conversion would wait on or never finish; else empty.
std::string NotARegularFile(const std::string& path);

// True for the characters that separate folders in a path: "/" and, on
// Windows, "\".
bool IsFolderSeparator(char c);

// The absolute form of `path` with links and "." and ".." resolved as far as
// the path exists, for comparing names of files that need not exist yet. On
// Windows, where names do not tell case apart, it is in lower case.
std::string ComparablePath(const std::string& path);

// Creates the folder `path` and the folders above it that are missing. On
// failure `reason` names the folder and the system's explanation.
[[nodiscard]] bool MakeFolders(const std::string& path, std::string* reason);

}  // namespace audio::platform
