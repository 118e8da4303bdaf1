// Running audioconv as a person or a script runs it, and looking at what it
// left in a folder.
#pragma once

#include <dirent.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace audio::test {

struct CommandResult {
  int status;
  std::string output;  // stdout and stderr together
};

inline bool operator==(const CommandResult& a, const CommandResult& b) {
  return a.status == b.status && a.output == b.output;
}
inline void PrintTo(const CommandResult& r, std::ostream* os) {
  *os << "status " << r.status << ", output \"" << r.output << "\"";
}

inline CommandResult RunCommand(const std::string& command, bool withErrors = true) {
  CommandResult result{-1, {}};
  FILE* pipe = ::popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline CommandResult Cli(const std::string& arguments) {
  return RunCommand(std::string(AUDIO_CLI_PATH) + " " + arguments);
}

// The names in a folder, without "." and "..".
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A fresh, empty folder in the test's working directory.
inline std::string FreshFolder(const std::string& name) {
  RunCommand("rm -rf " + name + " && mkdir -p " + name);
  return name;
}

}  // namespace audio::test
