/*
 * The POSIX standard-stream helpers. They read the standard input and retry when a signal
 * interrupts the read. They duplicate the standard output with close-on-exec, compare it with a
 * path by device and inode, and choose the temporary folder.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/StandardStreams.h"

namespace audio::platform {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is taken; an unset, empty or relative value falls back to /tmp.
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

bool ReadStandardInput(char* buffer, std::uint32_t size, std::uint32_t* got, std::string* reason) {
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *reason = std::string("the standard input: ") + std::strerror(errno);
    return false;
  }
  *got = static_cast<std::uint32_t>(n);
  return true;
}

FileHandle DuplicateStandardOutput(std::string* reason) {
  // F_DUPFD_CLOEXEC sets close-on-exec in the same call that makes the copy, so no child started
  // in between inherits it.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) *reason = std::string("the standard output: ") + std::strerror(errno);
  return fd < 0 ? kInvalidFile : fd;
}

// Only a regular file counts, so a terminal or pipe on the standard output is never the input
// file.
bool StandardOutputIs(const std::string& path) {
  struct stat out;
  struct stat file;
  return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
         ::stat(path.c_str(), &file) == 0 && out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}

}  // namespace audio::platform

#endif  // !_WIN32
