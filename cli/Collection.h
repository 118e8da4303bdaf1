// What a batch of a collection adds to -o DIR: the inputs of lists, output
// paths that keep the inputs' folders below a root, and one share of the list
// for one of many nodes.
#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Shard.h"

namespace audio::cli {

struct BatchJob {
  std::string input;
  std::string output;
};

// The folders of `path` below `root`, both taken lexically (made absolute
// against `cwd`, with "." and ".." resolved by name), one name per element,
// the file name last. False when `path` does not lie below `root`, so that no
// ".." can lead an output out of its folder.
bool PathBelowRoot(const std::string& path, const std::string& root, const std::string& cwd,
                   std::vector<std::string>* parts);

// The output of `input` in `folder`: with `keepRoot` empty the input's file
// name in `folder`, otherwise its folders below `keepRoot` too. False (and
// `error` set) when the input lies outside `keepRoot`.
bool CollectionOutputPath(const std::string& input, const std::string& folder,
                          const std::string& extension, const std::string& keepRoot,
                          const std::string& cwd, std::string* output, std::string* error);

// Every input of the batch, the command line's first, then those of each
// list in order, with its output. False on a usage error: a list that cannot
// be read, an input outside the --keep-folders root.
bool ListBatchJobs(const Options& options, std::vector<BatchJob>* jobs, std::string* error);

// The jobs of the share, in the list's order.
std::vector<BatchJob> ShareOf(const std::vector<BatchJob>& jobs, const Shard& shard);

// The folder part of a path ("" when it has none), without the last separator.
std::string FolderOf(const std::string& path);

// The file name of a path: what follows its last separator.
std::string FileNameOf(const std::string& path);

// `folder` ending in a separator.
std::string WithSeparator(const std::string& folder);

// The current working folder, "" when the system does not tell: $PWD when it
// names this folder (the name the user knows, links and all), else the
// system's name for it.
std::string CurrentFolder();

}  // namespace audio::cli
