#include "cli/Batch.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/Conversion.h"

namespace audio::cli {
namespace {

struct Job {
  std::string input;
  std::string output;
  std::string conflict;  // set when an earlier input has the same output
};

double Seconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

}  // namespace

std::string BatchOutputPath(const std::string& input, const std::string& folder,
                            const std::string& extension) {
  const std::string::size_type slash = input.find_last_of("/\\");
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  if (!extension.empty()) {
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += "." + extension;
  }
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

int RunBatch(const Options& options) {
  std::vector<Job> jobs;
  std::map<std::string, std::string> taken;
  for (const std::string& input : options.inputs) {
    Job job{input, BatchOutputPath(input, options.outputDir, options.extension), {}};
    const auto [place, fresh] = taken.emplace(job.output, input);
    if (!fresh) job.conflict = place->second;
    jobs.push_back(job);
  }

  unsigned workers =
      options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
  if (workers == 0) workers = 1;
  if (workers > jobs.size()) workers = static_cast<unsigned>(jobs.size());

  const auto start = std::chrono::steady_clock::now();
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::mutex printing;
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      const Job& job = jobs[i];
      const auto begin = std::chrono::steady_clock::now();
      ConversionResult result;
      if (!job.conflict.empty()) {
        result.code = kCantCreateFile;
        result.reason = "the output of " + job.conflict + " has the same name";
      } else {
        result = ConvertFile(options, job.input, job.output, nullptr, false);
      }
      const double took = Seconds(std::chrono::steady_clock::now() - begin);
      std::lock_guard<std::mutex> lock(printing);
      if (Failed(result.code)) {
        ++failures;
        std::fprintf(stderr, "audioconv: %s -> %s: %s (%.2f s)\n", job.input.c_str(),
                     job.output.c_str(), DescribeFailure(result.code, result.reason).c_str(), took);
      } else if (options.verbosity != Verbosity::kQuiet) {
        std::printf("%s -> %s: ok (%.2f s)\n", job.input.c_str(), job.output.c_str(), took);
        if (options.verbosity == Verbosity::kVerbose) {
          for (const std::string& line : result.chain) std::printf("  %s\n", line.c_str());
        }
        std::fflush(stdout);
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();

  const int failed = failures.load();
  if (options.verbosity != Verbosity::kQuiet) {
    std::printf("%zu files: %zu converted, %d failed, %.2f s\n", jobs.size(),
                jobs.size() - static_cast<size_t>(failed), failed,
                Seconds(std::chrono::steady_clock::now() - start));
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace audio::cli
