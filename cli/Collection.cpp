/*
 * Builds the job list of a batch: the command line's inputs and then those of each list file, each
 * paired with an output path under the output folder. With a --keep-folders root, each input's
 * folders below that root are rebuilt under the output folder. Membership in the root is judged
 * only from the names, with "." and ".." resolved lexically against the current folder, so that no
 * input can steer its output above the output folder. The remaining functions are small path
 * helpers that the batch runner also uses.
 */
#include "cli/Collection.h"

#include "cli/Batch.h"
#include "cli/InputList.h"
#include "platform/Folder.h"
#include "platform/PathQueries.h"

namespace audio::cli {

using platform::IsFolderSeparator;

namespace {

// A path is absolute when it starts with a separator or with a drive as the platform reads one.
bool IsAbsolute(const std::string& path) {
  if (!path.empty() && IsFolderSeparator(path[0])) return true;
  return platform::StartsWithDrive(path);
}

// The names of an absolute path with ".", ".." and empty names resolved; ".."
// at the top stays at the top, as the system takes it.
std::vector<std::string> AbsoluteParts(const std::string& path, const std::string& cwd) {
  // Loops while start <= size so that the name after the last separator is taken too. A trailing
  // separator only yields an empty name, which is skipped. With cwd "/m", "a/../b/./c.mp3" becomes
  // the parts m, b, c.mp3.
  const std::string full = IsAbsolute(path) ? path : cwd + "/" + path;
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= full.size()) {
    std::string::size_type end = start;
    while (end < full.size() && !IsFolderSeparator(full[end])) ++end;
    const std::string name = full.substr(start, end - start);
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.push_back(name);
    }
    start = end + 1;
  }
  return parts;
}

bool SameName(const std::string& a, const std::string& b) {
  return platform::SameEntryName(a, b);
}

}  // namespace

bool PathBelowRoot(const std::string& path, const std::string& root, const std::string& cwd,
                   std::vector<std::string>* parts) {
  const std::vector<std::string> top = AbsoluteParts(root, cwd);
  std::vector<std::string> all = AbsoluteParts(path, cwd);
  // At least one name must follow the root, so the root itself or a path that resolves to it is
  // refused. With root "/m", the path "/m/x/.." gives [m] and fails.
  if (all.size() <= top.size()) return false;
  for (size_t i = 0; i < top.size(); ++i) {
    // Names are compared as the platform compares entry names, not byte for byte.
    if (!SameName(top[i], all[i])) return false;
  }
  parts->assign(all.begin() + static_cast<std::ptrdiff_t>(top.size()), all.end());
  return true;
}

bool CollectionOutputPath(const std::string& input, const std::string& folder,
                          const std::string& extension, const std::string& keepRoot,
                          const std::string& cwd, std::string* output, std::string* error) {
  if (keepRoot.empty()) {
    *output = BatchOutputPath(input, folder, extension);
    return true;
  }
  std::vector<std::string> parts;
  if (!PathBelowRoot(input, keepRoot, cwd, &parts)) {
    *error = "--keep-folders " + keepRoot + ": the input " + input + " does not lie below it";
    return false;
  }
  std::string below = WithSeparator(folder);
  // Every part but the last is a folder, and the size check in PathBelowRoot guarantees a last
  // part. Root /m, input /m/rock/a.flac, folder out and extension wav give "out/rock/" and then
  // "out/rock/a.wav".
  for (size_t i = 0; i + 1 < parts.size(); ++i) below += parts[i] + "/";
  *output = BatchOutputPath(parts.back(), below, extension);
  return true;
}

bool ListBatchJobs(const Options& options, std::vector<BatchJob>* jobs, std::string* error) {
  // Copied so that list inputs follow the command line's in one vector.
  std::vector<std::string> inputs = options.inputs;
  for (const Options::InputListFile& list : options.inputLists) {
    if (!ReadInputList(list.path, list.nulSeparated, &inputs, error)) return false;
  }
  // The current folder is asked for only when --keep-folders needs it to resolve relative paths;
  // an empty answer means it is unknown.
  const std::string cwd = options.keepFoldersRoot.empty() ? std::string() : CurrentFolder();
  if (!options.keepFoldersRoot.empty() && cwd.empty()) {
    *error = "--keep-folders: the current folder is not known";
    return false;
  }
  jobs->clear();
  jobs->reserve(inputs.size());
  for (std::string& input : inputs) {
    BatchJob job;
    if (!CollectionOutputPath(input, options.outputDir, options.extension, options.keepFoldersRoot,
                              cwd, &job.output, error)) {
      // The first input that fails stops the listing, and the jobs already pushed stay in the
      // vector.
      return false;
    }
    job.input = std::move(input);
    jobs->push_back(std::move(job));
  }
  return true;
}

std::vector<BatchJob> ShareOf(const std::vector<BatchJob>& jobs, const Shard& shard) {
  std::vector<BatchJob> share;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (InShard(i, shard)) share.push_back(jobs[i]);
  }
  return share;
}

std::string FolderOf(const std::string& path) {
  std::string::size_type end = path.size();
  while (end > 0 && !IsFolderSeparator(path[end - 1])) --end;
  if (end == 0) return {};
  // The root folder keeps its separator.
  return end == 1 ? path.substr(0, 1) : path.substr(0, end - 1);
}

std::string FileNameOf(const std::string& path) {
  std::string::size_type start = path.size();
  while (start > 0 && !IsFolderSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && IsFolderSeparator(folder.back())) return folder;
  return folder + "/";
}

std::string CurrentFolder() {
  return platform::CurrentFolder();
}

}  // namespace audio::cli
