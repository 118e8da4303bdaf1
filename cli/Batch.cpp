#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/Collection.h"
#include "cli/Conversion.h"
#include "cli/KeptQuality.h"
#include "cli/Report.h"
#include "cli/Resume.h"
#include "cli/SubFormats.h"
#include "cli/TempName.h"
#include "platform/FileIdentity.h"
#include "platform/PathQueries.h"
#include "platform/Thread.h"
#include "platform/UsableCores.h"

namespace audio::cli {

using platform::ComparablePath;
using platform::IsFolderSeparator;
using platform::MakeFolders;
using platform::PathExists;

namespace {

struct Job {
  std::string input;
  std::string output;
};

double Seconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

// Every reason the batch must not start, one per clash: an output that is an
// input of the batch (the same file, or the same name where the output does
// not exist yet), and an output that an earlier input already goes to. Once
// one job has run, another job could no longer be refused without loss.
std::vector<std::string> FindClashes(const std::vector<Job>& jobs) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::map<platform::FileIdentity, size_t> inputFiles;
  std::map<std::string, size_t> inputNames;
  for (size_t i = 0; i < jobs.size(); ++i) {
    platform::FileIdentity identity;
    if (platform::GetFileIdentity(jobs[i].input.c_str(), &identity)) {
      inputFiles.emplace(identity, i);
    }
    inputNames.emplace(ComparablePath(jobs[i].input), i);
  }
  std::vector<std::string> clashes;
  std::map<platform::FileIdentity, size_t> outputFiles;
  std::map<std::string, size_t> outputNames;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const std::string name = ComparablePath(job.output);
    platform::FileIdentity identity;
    const bool exists = platform::GetFileIdentity(job.output.c_str(), &identity);
    size_t input = kNone;
    if (exists) {
      const auto found = inputFiles.find(identity);
      if (found != inputFiles.end()) input = found->second;
    }
    if (input == kNone) {
      const auto found = inputNames.find(name);
      if (found != inputNames.end()) input = found->second;
    }
    const std::string what = job.input + " -> " + job.output + ": ";
    if (input == i) {
      clashes.push_back(what + "the output is the input file");
    } else if (input != kNone) {
      clashes.push_back(what + "the output is the input " + jobs[input].input);
    }
    size_t earlier = kNone;
    const auto [named, freshName] = outputNames.emplace(name, i);
    if (!freshName) {
      earlier = named->second;
    } else if (exists) {
      const auto [file, freshFile] = outputFiles.emplace(identity, i);
      if (!freshFile) earlier = file->second;
    }
    if (earlier != kNone) {
      clashes.push_back(what + "the same output as " + jobs[earlier].input + " has");
    }
  }
  return clashes;
}

// Whether `folder`, with its links resolved, is `root` (resolved too) or lies
// below it: a folder of the output tree that is a link leading elsewhere
// would take outputs out of it. (A link put in place between this check and
// the output's creation still could; the check keeps out the ones there
// before the batch and those that an earlier input's folder made.)
bool StaysInside(const std::string& folder, const std::string& root) {
  const std::string resolved = ComparablePath(folder);
  if (resolved == root) return true;
  return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
         (IsFolderSeparator(resolved[root.size()]) || IsFolderSeparator(root.back()));
}

}  // namespace

std::string BatchOutputPath(const std::string& input, const std::string& folder,
                            const std::string& extension) {
  std::string::size_type nameStart = 0;
  for (std::string::size_type i = 0; i < input.size(); ++i) {
    if (IsFolderSeparator(input[i])) nameStart = i + 1;
  }
  std::string name = input.substr(nameStart);
  if (!extension.empty()) {
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += "." + extension;
  }
  std::string path = folder;
  if (!IsFolderSeparator(path.back())) path += '/';
  return path + name;
}

int RunBatch(const Options& options) {
  std::vector<BatchJob> list;
  std::string error;
  if (!ListBatchJobs(options, &list, &error)) {
    std::fprintf(stderr, "audioconv: %s\n", error.c_str());
    return 2;
  }
  std::vector<Job> jobs;
  jobs.reserve(list.size());
  for (BatchJob& job : list) jobs.push_back({std::move(job.input), std::move(job.output)});
  // The whole list is checked, so that every share of it sees the same
  // clashes and no two shares write one output.
  const std::vector<std::string> clashes = FindClashes(jobs);
  for (const std::string& clash : clashes) std::fprintf(stderr, "audioconv: %s\n", clash.c_str());
  if (!clashes.empty()) {
    std::fprintf(stderr, "audioconv: the batch was refused; nothing was written\n");
    return 2;
  }
  for (const Job& job : jobs) {
    std::string misfit = KbpsMisfit(options, job.output);
    if (misfit.empty()) misfit = WriterMisfit(options, job.output);
    if (!misfit.empty()) {
      std::fprintf(stderr, "audioconv: %s\n%s", misfit.c_str(), kTryHelp);
      return 2;
    }
  }
  if (options.shard.count > 1) {
    std::vector<Job> share;
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (InShard(i, options.shard)) share.push_back(std::move(jobs[i]));
    }
    jobs.swap(share);
  }
  // The folder first, so that a report may go inside it.
  std::string reason;
  if (!MakeFolders(options.outputDir, &reason)) {
    std::fprintf(stderr, "audioconv: cannot make the folder %s\n", reason.c_str());
    return 1;
  }
  ReportFile report;
  if (!options.reportPath.empty() && !report.Open(options.reportPath, &error)) {
    std::fprintf(stderr, "audioconv: %s\n", error.c_str());
    return 2;
  }
  if (options.resume) {
    std::vector<std::string> outputs;
    for (const Job& job : jobs) outputs.push_back(job.output);
    for (const std::string& path : RemoveStaleTemporaries(outputs)) {
      if (options.verbosity != Verbosity::kQuiet) {
        std::printf("removed %s, left by an ended process\n", path.c_str());
      }
    }
  }

  const unsigned cores = static_cast<unsigned>(platform::UsableCores());
  unsigned workers = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : cores;
  if (workers > jobs.size()) workers = static_cast<unsigned>(jobs.size());
  if (workers == 0) workers = 1;

  // What each job needs of the options; the list of inputs is not copied.
  // The cores are shared out: conversions that already fill them run on one
  // thread each.
  Options shared = options;
  shared.inputs.clear();
  if (options.threadBudget == 0) {
    shared.threadBudget = static_cast<int>(std::max(cores / workers, 1u));
  }

  // What the outputs' folders must lie in, links resolved.
  const std::string outputRoot = ComparablePath(options.outputDir);

  const auto start = std::chrono::steady_clock::now();
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::atomic<int> skips{0};
  std::atomic<bool> reportFailed{false};
  std::mutex printing;
  // Outputs that could not keep their input's quality, and the first of them
  // (guarded by `printing`).
  size_t shortfalls = 0;
  size_t exampleJob = static_cast<size_t>(-1);
  std::string example;
  // Printing may fail (a closed pipe, a full disk): the conversions go on.
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      const Job& job = jobs[i];
      const auto begin = std::chrono::steady_clock::now();
      ConversionResult result;
      Options jobOptions;
      std::string shortfall;
      if (options.resume && PathExists(job.output)) {
        result.skipped = true;
        result.reason = "the output exists";
      } else if (!options.keepFoldersRoot.empty() &&
                 !MakeFolders(FolderOf(job.output), &result.reason)) {
        result.code = kCantCreateFile;
      } else if (!options.keepFoldersRoot.empty() &&
                 !StaysInside(FolderOf(job.output), outputRoot)) {
        result.code = kCantCreateFile;
        result.reason = "the folder " + FolderOf(job.output) + " leads out of " +
                        options.outputDir + " (through a link)";
      } else if (OptionsFor(shared, job.output, &jobOptions, &result)) {
        shortfall = KeepInputQuality(job.input, job.output, &jobOptions);
        result = ConvertFile(jobOptions, job.input, job.output, nullptr, false);
      }
      const double took = Seconds(std::chrono::steady_clock::now() - begin);
      ReportEntry entry;
      if (report.open()) entry = EntryFor(job.input, job.output, result, took);
      std::lock_guard<std::mutex> lock(printing);
      if (report.open() && !report.Append(ReportLine(entry, LocalHostTag()), &error) &&
          !reportFailed.exchange(true)) {
        std::fprintf(stderr, "audioconv: %s\n", error.c_str());
      }
      if (result.skipped) {
        ++skips;
        if (options.verbosity != Verbosity::kQuiet) {
          std::printf("%s -> %s: skipped, %s (%.2f s)\n", job.input.c_str(), job.output.c_str(),
                      result.reason.c_str(), took);
          std::fflush(stdout);
        }
      } else if (Failed(result.code)) {
        ++failures;
        std::fprintf(stderr, "audioconv: %s -> %s: %s (%.2f s)\n", job.input.c_str(),
                     job.output.c_str(), DescribeFailure(result.code, result.reason).c_str(), took);
      } else {
        // One notice at the end counts them and names the first of the list.
        if (!shortfall.empty()) {
          ++shortfalls;
          if (i < exampleJob) {
            exampleJob = i;
            example = job.input + ": " + shortfall;
          }
        }
        if (options.verbosity != Verbosity::kQuiet) {
          std::printf("%s -> %s: ok (%.2f s)\n", job.input.c_str(), job.output.c_str(), took);
          if (options.verbosity == Verbosity::kVerbose) {
            for (const std::string& line : result.chain) std::printf("  %s\n", line.c_str());
          }
          std::fflush(stdout);
          std::fputs(CutShortWarning(job.input, job.output, result).c_str(), stderr);
        }
      }
    }
  };
  {
    // A worker that cannot be started leaves its share to the others.
    std::vector<platform::Thread> threads;
    for (unsigned i = 1; i < workers; ++i) threads.push_back(platform::StartThread(work));
    work();
  }  // joins the workers

  const size_t failed = static_cast<size_t>(failures.load());
  const size_t skipped = static_cast<size_t>(skips.load());
  if (options.verbosity != Verbosity::kQuiet && shortfalls > 0) {
    std::fputs(QualityNotice(shortfalls, example).c_str(), stderr);
  }
  if (options.verbosity != Verbosity::kQuiet) {
    std::printf("%zu %s: %zu converted, %zu skipped, %zu failed, %.2f s\n", jobs.size(),
                jobs.size() == 1 ? "file" : "files", jobs.size() - failed - skipped, skipped,
                failed, Seconds(std::chrono::steady_clock::now() - start));
  }
  return failed > 0 || reportFailed ? 1 : 0;
}

}  // namespace audio::cli
