#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/AppendFile.h"

namespace audio::platform {

LockedAppendFile::~LockedAppendFile() {
  if (fd_ >= 0) ::_close(fd_);
}

bool LockedAppendFile::Open(const char* path, int* error) {
  fd_ = ::_open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, 0666);
  if (fd_ < 0) *error = errno;
  return fd_ >= 0;
}

bool LockedAppendFile::Append(const char* data, std::size_t size, int* error) {
  if (fd_ < 0) return false;
  HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  OVERLAPPED whole = {};
  const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  // Without a lock the append still goes out as one write.
  int writeError = 0;
  const __int64 start = ::_lseeki64(fd_, 0, SEEK_END);
  int n;
  do {
    n = ::_write(fd_, data, static_cast<unsigned>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) != size) {
    writeError = n < 0 ? errno : ENOSPC;
    // Only under the lock is the end where the line began still this
    // process's to cut.
    if (start >= 0 && locked) ::_chsize_s(fd_, start);
  }
  if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  if (writeError != 0) *error = writeError;
  return writeError == 0;
}

}  // namespace audio::platform

#endif  // _WIN32
