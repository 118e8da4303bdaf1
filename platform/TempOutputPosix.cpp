#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/TempName.h"
#include "platform/TempOutput.h"

namespace audio::platform {
namespace {

// The file a symbolic link finally names, so that the link stays a link and
// the file it points to is the one replaced.
std::string ResolveTarget(const std::string& target) {
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char resolved[PATH_MAX];
  if (::realpath(target.c_str(), resolved) == nullptr) return target;
  return resolved;
}

}  // namespace

TempOutput::~TempOutput() {
  Discard();
}

bool TempOutput::Create(const std::string& target, std::string* reason) {
  Discard();
  target_ = ResolveTarget(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        TempNameFor(target_, LocalHostTag(), static_cast<unsigned>(::getpid()), attempt);
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      temp_ = candidate;
      return true;
    }
    if (errno != EEXIST) {
      *reason = std::strerror(errno);
      return false;
    }
  }
  *reason = std::strerror(EEXIST);
  return false;
}

bool TempOutput::Commit(std::string* reason) {
  if (temp_.empty()) return false;
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0) ::chmod(temp_.c_str(), existing.st_mode & 07777);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    *reason = std::strerror(errno);
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void TempOutput::Discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace audio::platform

#endif  // !_WIN32
