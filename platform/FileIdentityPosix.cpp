#ifndef _WIN32

#include <sys/stat.h>

#include "platform/FileIdentity.h"

namespace audio::platform {

bool GetFileIdentity(const char* path, FileIdentity* identity) {
  if (path == nullptr) return false;
  struct stat info;
  // stat follows symbolic links, so a link is identified as the file it points to.
  if (::stat(path, &info) != 0) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool IsSameExistingFile(const char* a, const char* b) {
  FileIdentity first;
  FileIdentity second;
  return GetFileIdentity(a, &first) && GetFileIdentity(b, &second) && first == second;
}

}  // namespace audio::platform

#endif  // !_WIN32
