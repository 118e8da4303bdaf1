/*
 * Finds and removes temporary files that earlier runs on this host left beside the outputs of a
 * batch. RemoveStaleTemporaries groups the outputs by folder, lists each folder's regular files
 * once and asks IsStaleTemporary about every name. A name counts only when it parses as a
 * temporary name of this host, belongs to a target of that folder and comes from a process that
 * has ended.
 */
#include "cli/Resume.h"

#include <map>

#include "cli/Collection.h"
#include "cli/TempName.h"
#include "platform/Folder.h"
#include "platform/Process.h"

namespace audio::cli {
namespace {

struct FolderTargets {
  std::set<std::string> names;
  bool dotless = false;
};

}  // namespace

bool ProcessIsRunning(unsigned process) {
  // The own process always counts as running, so this run's temporaries are never removed.
  return process == platform::CurrentProcessId() || platform::ProcessMayRun(process);
}

bool IsStaleTemporary(const std::string& fileName, const std::set<std::string>& targetNames,
                      bool dotlessTarget, const std::string& host,
                      const std::function<bool(unsigned)>& running) {
  TempNameParts parts;
  if (host.empty() || !ParseTempName(fileName, &parts) || parts.host != host) return false;
  // An empty target comes from a dotless target name, so only the folder's dotless flag can claim
  // it.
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
    // Outputs with no folder part are looked for in the current folder.
    const std::string place = folder.empty() ? "." : folder;
    for (const std::string& name : platform::RegularFilesIn(place)) {
      if (!IsStaleTemporary(name, targets.names, targets.dotless, host, ProcessIsRunning)) {
        continue;
      }
      const std::string path = folder.empty() ? name : WithSeparator(folder) + name;
      if (platform::RemoveFile(path)) removed.push_back(path);
    }
  }
  return removed;
}

}  // namespace audio::cli
