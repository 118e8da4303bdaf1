#ifndef _WIN32

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Folder.h"

namespace audio::platform {

std::vector<std::string> RegularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info;
    if (::lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

std::string CurrentFolder() {
  char buffer[4096];
  // The shell's name for the folder, as the user sees and writes it, when it
  // still names this folder: reached through a link, getcwd's name differs
  // from the ROOT the user wrote.
  const char* logical = std::getenv("PWD");
  struct stat named;
  struct stat here;
  if (logical != nullptr && logical[0] == '/' && ::stat(logical, &named) == 0 &&
      ::stat(".", &here) == 0 && named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
    return logical;
  }
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

bool StartsWithDrive(const std::string& /*path*/) {
  return false;
}

bool SameEntryName(const std::string& a, const std::string& b) {
  return a == b;
}

}  // namespace audio::platform

#endif  // !_WIN32
