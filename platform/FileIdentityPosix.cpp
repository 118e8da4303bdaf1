#ifndef _WIN32

#include <sys/stat.h>

#include "platform/FileIdentity.h"

namespace audio::platform {

bool IsSameExistingFile(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  struct stat first;
  struct stat second;
  // stat follows symbolic links, so a link compares as the file it points to.
  if (::stat(a, &first) != 0 || ::stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace audio::platform

#endif  // !_WIN32
