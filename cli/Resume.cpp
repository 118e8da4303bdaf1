#include "cli/Resume.h"

#include <map>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "cli/Collection.h"
#include "cli/TempName.h"

namespace audio::cli {
namespace {

struct FolderTargets {
  std::set<std::string> names;
  bool dotless = false;
};

unsigned OwnProcess() {
#ifdef _WIN32
  return static_cast<unsigned>(::GetCurrentProcessId());
#else
  return static_cast<unsigned>(::getpid());
#endif
}

// The regular files of a folder (no links, no folders).
std::vector<std::string> RegularFiles(const std::string& folder) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA entry;
  HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      names.push_back(entry.cFileName);
    }
  } while (::FindNextFileA(find, &entry));
  ::FindClose(find);
#else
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
#endif
  return names;
}

bool RemoveFile(const std::string& path) {
#ifdef _WIN32
  return ::DeleteFileA(path.c_str()) != 0;
#else
  return ::unlink(path.c_str()) == 0;
#endif
}

}  // namespace

bool ProcessIsRunning(unsigned process) {
  if (process == OwnProcess()) return true;
#ifdef _WIN32
  HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (handle == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  ::CloseHandle(handle);
  return !ended;
#else
  if (process > 0x7FFFFFFFu) return true;  // not a pid this system hands out; leave it
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
#endif
}

bool IsStaleTemporary(const std::string& fileName, const std::set<std::string>& targetNames,
                      bool dotlessTarget, const std::string& host,
                      const std::function<bool(unsigned)>& running) {
  TempNameParts parts;
  if (host.empty() || !ParseTempName(fileName, &parts) || parts.host != host) return false;
  const bool ours = parts.target.empty() ? dotlessTarget : targetNames.count(parts.target) > 0;
  return ours && !running(parts.process);
}

std::vector<std::string> RemoveStaleTemporaries(const std::vector<std::string>& outputs) {
  std::vector<std::string> removed;
  const std::string& host = LocalHostTag();
  if (host.empty()) return removed;
  std::map<std::string, FolderTargets> folders;
  for (const std::string& output : outputs) {
    const std::string name = FileNameOf(output);
    FolderTargets& targets = folders[FolderOf(output)];
    targets.names.insert(name);
    if (name.find('.') == std::string::npos) targets.dotless = true;
  }
  for (const auto& [folder, targets] : folders) {
    const std::string place = folder.empty() ? "." : folder;
    for (const std::string& name : RegularFiles(place)) {
      if (!IsStaleTemporary(name, targets.names, targets.dotless, host, ProcessIsRunning)) {
        continue;
      }
      const std::string path = folder.empty() ? name : WithSeparator(folder) + name;
      if (RemoveFile(path)) removed.push_back(path);
    }
  }
  return removed;
}

}  // namespace audio::cli
