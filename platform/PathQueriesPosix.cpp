/*
 * POSIX side of the path queries, built on stat, lstat, open, realpath and mkdir. WhyCannotRead
 * asks NotARegularFile before it opens anything, and error texts come from FileErrorText.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/File.h"
#include "platform/PathQueries.h"

namespace audio::platform {

bool PathExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link whose target is gone still exists.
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
  if (fd < 0) return FileErrorText(errno);
  struct stat info;
  // A folder opens read-only without error, so fstat is what reports it as EISDIR.
  const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  return directory ? FileErrorText(EISDIR) : std::string();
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
  // These are the base cases of the recursion below: "." and "/" would otherwise split into
  // themselves forever.
  if (path == "." || path == "/") return path;
  // What does not exist is resolved through its folder, as far as that exists.
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Example: with /data/out existing, "out/new/a.mp3" run from /data splits into "out/new" and
  // "a.mp3". "out/new" in turn resolves to "/data/out" plus "new", giving "/data/out/new/a.mp3".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  folder = ComparablePath(folder);
  if (name.empty() || name == ".") return folder;
  if (name == "..") {
    const std::string::size_type up = folder.rfind('/');
    // A ".." after a missing name drops the last part of the resolved folder, never going above
    // "/".
    return up == 0 || up == std::string::npos ? "/" : folder.substr(0, up);
  }
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool MakeFolders(const std::string& path, std::string* reason) {
  for (std::string::size_type end = 0; end != std::string::npos;) {
    // Searching from end + 1 skips a leading "/". For "/a/b" the prefixes are "/a" and then, once
    // find gives npos, "/a/b" itself, which also ends the loop.
    end = path.find('/', end + 1);
    const std::string folder = path.substr(0, end);
    if (folder.empty() || folder.back() == '/') continue;
    // EEXIST also comes from a file of that name, which is why the folder is checked after the
    // loop.
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) continue;
    *reason = folder + ": " + FileErrorText(errno);
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *reason = path + ": " + FileErrorText(ENOTDIR);
    return false;
  }
  return true;
}

}  // namespace audio::platform

#endif  // !_WIN32
