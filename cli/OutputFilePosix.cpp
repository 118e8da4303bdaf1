#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cli/OutputFile.h"
#include "cli/TempName.h"

namespace audio::cli {
namespace {

// The temporary files that exist right now, for the signal handler: it may
// only read plain memory and call async-signal-safe functions.
constexpr int kSlots = 128;
constexpr size_t kMaxPath = 4096;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[kMaxPath];
};
Slot gSlots[kSlots];
volatile std::sig_atomic_t gInterrupted = 0;

int Register(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (gSlots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
      gSlots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) gSlots[slot].state.store(0);
}

extern "C" void OnInterrupt(int signal) {
  gInterrupted = 1;
  for (Slot& slot : gSlots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
  // End the way the signal would have ended the process, so that the shell
  // sees an interrupted program.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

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

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Create(const std::string& target, std::string* reason) {
  Discard();
  target_ = ResolveTarget(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TempNameFor(target_, static_cast<unsigned>(::getpid()), attempt);
    // Registered before it exists, so that no interrupt can leave it behind.
    const int slot = Register(candidate);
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
    Unregister(slot);
    if (error != EEXIST) {
      *reason = ErrnoText(error);
      return false;
    }
  }
  *reason = ErrnoText(EEXIST);
  return false;
}

bool OutputFile::Commit(bool replace, std::string* reason) {
  if (temp_.empty()) return false;
  struct stat existing;
  if (::stat(target_.c_str(), &existing) == 0) {
    if (!replace) {
      *reason = ErrnoText(EEXIST);
      Discard();
      return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    ::chmod(temp_.c_str(), existing.st_mode & 07777);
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
    *reason = ErrnoText(errno);
    Discard();
    return false;
  }
  temp_.clear();
  Unregister(slot_);
  slot_ = -1;
  return true;
}

void OutputFile::Discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  Unregister(slot_);
  slot_ = -1;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string WhyCannotRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoText(errno);
  struct stat info;
  const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  return directory ? ErrnoText(EISDIR) : std::string();
}

void InstallInterruptCleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

bool Interrupted() {
  return gInterrupted != 0;
}

}  // namespace audio::cli

#endif  // !_WIN32
