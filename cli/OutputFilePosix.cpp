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
#include <exception>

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

void RemoveTemporaryFiles() {
  for (Slot& slot : gSlots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

std::terminate_handler gPreviousTerminate = nullptr;

// An uncaught exception ends the process without unwinding: the temporary
// files go first.
void OnTerminate() {
  RemoveTemporaryFiles();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

extern "C" void OnInterrupt(int signal) {
  gInterrupted = 1;
  RemoveTemporaryFiles();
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

bool OutputFile::Create(const std::string& target, std::string* reason, bool followLink) {
  Discard();
  target_ = followLink ? ResolveTarget(target) : target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        TempNameFor(target_, LocalHostTag(), static_cast<unsigned>(::getpid()), attempt);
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
  // Looked at without following a link: a link that is left here (not
  // followed) is replaced itself, and lends no permissions.
  struct stat existing;
  if (::lstat(target_.c_str(), &existing) == 0) {
    if (!replace) {
      *reason = ErrnoText(EEXIST);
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

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WhyCannotRead(const std::string& path) {
  const std::string special = NotARegularFile(path);
  if (!special.empty()) return special;
  // Not blocking: the path may have become a FIFO since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrnoText(errno);
  struct stat info;
  const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  return directory ? ErrnoText(EISDIR) : std::string();
}

std::string NotARegularFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                     : S_ISCHR(info.st_mode)  ? "a character device"
                     : S_ISBLK(info.st_mode)  ? "a block device"
                                              : nullptr;
  return kind != nullptr ? std::string("not a regular file (") + kind + ")" : std::string();
}

bool IsFolderSeparator(char c) {
  return c == '/';
}

std::string ComparablePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  if (path == "." || path == "/") return path;
  // What does not exist is resolved through its folder, as far as that exists.
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  folder = ComparablePath(folder);
  if (name.empty() || name == ".") return folder;
  if (name == "..") {
    const std::string::size_type up = folder.rfind('/');
    return up == 0 || up == std::string::npos ? "/" : folder.substr(0, up);
  }
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool MakeFolders(const std::string& path, std::string* reason) {
  for (std::string::size_type end = 0; end != std::string::npos;) {
    end = path.find('/', end + 1);
    const std::string folder = path.substr(0, end);
    if (folder.empty() || folder.back() == '/') continue;
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    *reason = folder + ": " + ErrnoText(errno);
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *reason = path + ": " + ErrnoText(ENOTDIR);
    return false;
  }
  return true;
}

void InstallInterruptCleanup() {
  ::signal(SIGPIPE, SIG_IGN);
  gPreviousTerminate = std::set_terminate(OnTerminate);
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
