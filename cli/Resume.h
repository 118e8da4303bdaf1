// A rerun of a batch (--resume): outputs that exist are done, since an output
// appears only by the rename of a finished temporary file; temporary files
// that a process of this host left when it died are removed.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace audio::cli {

// False only when the system says no process has that id (a process of
// another user still counts as running).
bool ProcessIsRunning(unsigned process);

// Whether the file `fileName` in a folder is a temporary file that a process
// of `host` left there that `running` says has ended, for one of the targets
// `targetNames` of that folder (`dotlessTarget`: one of them has no dot in its
// name, whose temporary name does not tell the target). A file of another
// host, of a process still running or of an unknown target is never stale.
bool IsStaleTemporary(const std::string& fileName, const std::set<std::string>& targetNames,
                      bool dotlessTarget, const std::string& host,
                      const std::function<bool(unsigned)>& running);

// Removes the stale temporary files of `outputs` in their folders and returns
// their paths. Nothing is removed when this host's name is not known.
std::vector<std::string> RemoveStaleTemporaries(const std::vector<std::string>& outputs);

}  // namespace audio::cli
