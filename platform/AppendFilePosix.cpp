#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AppendFile.h"

namespace audio::platform {

LockedAppendFile::~LockedAppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockedAppendFile::Open(const char* path, int* error) {
  fd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) *error = errno;
  return fd_ >= 0;
}

bool LockedAppendFile::Append(const char* data, std::size_t size, int* error) {
  if (fd_ < 0) return false;
  // A record lock (rather than flock) is the one NFS carries to the server;
  // taking it also makes the client see the file's current end.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int locked;
  do {
    locked = ::fcntl(fd_, F_SETLKW, &lock);
  } while (locked != 0 && errno == EINTR);
  // Without a lock (a file system that has none) the append still goes out
  // as one write, which a local file system keeps whole.
  int writeError = 0;
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  ssize_t n;
  do {
    n = ::write(fd_, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) != size) {
    writeError = n < 0 ? errno : ENOSPC;
    // Only under the lock is the end where the line began still this
    // process's to cut: without it another's line may follow already.
    if (start >= 0 && locked == 0) {
      int cut;
      do {
        cut = ::ftruncate(fd_, start);
      } while (cut != 0 && errno == EINTR);
    }
  }
  if (locked == 0) {
    lock.l_type = F_UNLCK;
    ::fcntl(fd_, F_SETLK, &lock);
  }
  if (writeError != 0) *error = writeError;
  return writeError == 0;
}

}  // namespace audio::platform

#endif  // !_WIN32
