/*
 * Implements the file calls of File.h on POSIX descriptors, each int descriptor carried in a
 * FileHandle. Opening for reading checks the path's type with stat before the open and the opened
 * descriptor's type with fstat after it, so a file swapped in between is still refused. Opens,
 * reads, writes and fsync are retried when a signal interrupts them (EINTR); close is not.
 * Failures leave their code in errno, which LastFileError and DescribeFileError turn into a number
 * and a text.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/File.h"

namespace audio::platform {

namespace {

// A folder yields null just as a regular file does, its refusal being left to the EISDIR that
// OpenFileForReading sets.
const char* KindReason(mode_t mode) {
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
  return "not a regular file";
}

}  // namespace

const char* NotRegularFileReason(const char* path) {
  struct stat info;
  if (path == nullptr || ::stat(path, &info) != 0) return nullptr;
  return KindReason(info.st_mode);
}

FileHandle OpenFileForReading(const char* path) {
  if (path == nullptr) return kInvalidFile;
  // Looked at before opening: opening a device can have effects of its own.
  struct stat info;
  // A path that stat cannot examine is not refused here; the open below reports its own error.
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    // errno is set by hand so that LastFileError reports why; EINVAL stands for every kind other
    // than a folder.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return kInvalidFile;
  }
  // Non-blocking, so that a FIFO put in the file's place since cannot hold
  // the open; the opened file is checked again below.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidFile;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return kInvalidFile;
  }
  // The descriptor is made blocking again for the reads; if F_GETFL fails it stays non-blocking.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FileHandle CreateFileForWriting(const char* path) {
  if (path == nullptr) return kInvalidFile;
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle OpenFileForUpdate(const char* path) {
  if (path == nullptr) return kInvalidFile;
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidFile : fd;
}

bool FileRead(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  *bytesRead = 0;
  auto* out = static_cast<char*>(buffer);
  // Short reads are continued, so *bytesRead falls short of size only at the end of the file; on
  // an error it keeps the bytes read before it.
  while (*bytesRead < size) {
    ssize_t n = ::read(static_cast<int>(file), out + *bytesRead, size - *bytesRead);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *bytesRead += static_cast<std::uint32_t>(n);
  }
  return true;
}

int LastFileError() {
  // A failure that left errno at 0 becomes EIO, keeping the code nonzero.
  return errno != 0 ? errno : EIO;
}

void DescribeFileError(int error, char* text, std::size_t size) {
  if (size == 0) return;
  // snprintf cuts the text to size - 1 bytes and always ends it with a zero.
  std::snprintf(text, size, "%s", std::strerror(error));
}

bool FileWrite(FileHandle file, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten) {
  *bytesWritten = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (*bytesWritten < size) {
    ssize_t n = ::write(static_cast<int>(file), in + *bytesWritten, size - *bytesWritten);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written would repeat the loop without end, so it counts as a failure.
    if (n == 0) return false;
    *bytesWritten += static_cast<std::uint32_t>(n);
  }
  return true;
}

std::int64_t FileSeek(FileHandle file, std::int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::kBegin ? SEEK_SET : SEEK_CUR;
  const off_t position = ::lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

std::int64_t FileSize(FileHandle file) {
  struct stat info;
  if (::fstat(static_cast<int>(file), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool FileClose(FileHandle file) {
  if (file == kInvalidFile) return true;
  // Not retried on EINTR: the descriptor is released whatever close reports.
  return ::close(static_cast<int>(file)) == 0;
}

bool FileSync(FileHandle file) {
  int result;
  do {
    result = ::fsync(static_cast<int>(file));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SyncFileAt(const char* path) {
  if (path == nullptr) return false;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool synced = FileSync(fd);
  // errno is kept across the close so that a failed fsync's code survives a close that succeeds; a
  // failing close leaves its own code instead.
  const int error = errno;
  if (!FileClose(fd))
    synced = false;
  else
    errno = error;
  return synced;
}

}  // namespace audio::platform

#endif  // !_WIN32
