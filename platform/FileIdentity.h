// Whether two paths name the same file, decided by the file system's identity
// of the file rather than by its name, so that "./x", another spelling of the
// same path, a symbolic link and a hard link are all recognised.
#pragma once

namespace audio::platform {

// True only when both paths name files that exist now and are one and the same
// file (device and inode on POSIX systems; volume serial number and file index
// on Windows). A path that does not exist, or cannot be examined, is never the
// same file as another, so a new output is never mistaken for the input.
bool IsSameExistingFile(const char* a, const char* b);

}  // namespace audio::platform
