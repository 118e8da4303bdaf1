// Whether two paths name the same file, decided by the file system's identity
// of the file rather than by its name, so that "./x", another spelling of the
// same path, a symbolic link and a hard link are all recognised.
#pragma once

#include <cstdint>

namespace audio::platform {

// What makes a file itself: device and inode on POSIX systems, volume serial
// number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;

  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
  bool operator<(const FileIdentity& other) const {
    return volume != other.volume ? volume < other.volume : index < other.index;
  }
};

// The identity of the file `path` names (through symbolic links); false when
// it does not exist or cannot be examined.
[[nodiscard]] bool GetFileIdentity(const char* path, FileIdentity* identity);

// True only when both paths name files that exist now and are one and the same
// file. A path that does not exist, or cannot be examined, is never the same
// file as another, so a new output is never mistaken for the input.
bool IsSameExistingFile(const char* a, const char* b);

}  // namespace audio::platform
