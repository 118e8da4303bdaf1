#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/File.h"
#include "platform/InterruptCleanup.h"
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

bool TempOutput::Create(const std::string& target, std::string* reason, bool followLink) {
  Discard();
  target_ = followLink ? ResolveTarget(target) : target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        TempNameFor(target_, LocalHostTag(), static_cast<unsigned>(::getpid()), attempt);
    // Registered before it exists, so that no interrupt can leave it behind.
    const int slot = RegisterTemporaryFile(candidate);
    int fd;
    do {
      fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      temp_ = candidate;
      slot_ = slot;
      return true;
    }
    const int error = errno;
    UnregisterTemporaryFile(slot);
    if (error != EEXIST) {
      *reason = FileErrorText(error);
      return false;
    }
  }
  *reason = FileErrorText(EEXIST);
  return false;
}

bool TempOutput::Commit(bool replace, std::string* reason) {
  if (temp_.empty()) return false;
  // Looked at without following a link: a link that is left here (not
  // followed) is replaced itself, and lends no permissions.
  struct stat existing;
  if (::lstat(target_.c_str(), &existing) == 0) {
    if (!replace) {
      *reason = FileErrorText(EEXIST);
      Discard();
      return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    if (S_ISREG(existing.st_mode)) ::chmod(temp_.c_str(), existing.st_mode & 07777);
  }
  bool moved;
  if (replace) {
    moved = ::rename(temp_.c_str(), target_.c_str()) == 0;
  } else {
    // A hard link fails when the name exists, so a file that appeared in the
    // meantime is still not replaced; file systems without hard links fall
    // back to the check above.
    moved = ::link(temp_.c_str(), target_.c_str()) == 0;
    if (moved) {
      ::unlink(temp_.c_str());
    } else if (errno != EEXIST) {
      moved = ::rename(temp_.c_str(), target_.c_str()) == 0;
    }
  }
  if (!moved) {
    *reason = FileErrorText(errno);
    Discard();
    return false;
  }
  temp_.clear();
  UnregisterTemporaryFile(slot_);
  slot_ = -1;
  return true;
}

void TempOutput::Discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  UnregisterTemporaryFile(slot_);
  slot_ = -1;
}

}  // namespace audio::platform

#endif  // !_WIN32
