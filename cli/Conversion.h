// One conversion as the command line runs it: the library's steps, with the
// output written to a temporary file that replaces the target on success.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio::cli {

struct ConversionResult {
  ResultCode code = kOk;
  // Why, where more is known than the code says (the system's reason, the
  // places an encoder library was looked for, the writable extensions).
  std::string reason;
  // The stages that were built, one line each, for --verbose.
  std::vector<std::string> chain;
  // The output existed and --no-clobber kept it: nothing was converted, and
  // that is not a failure of the run (`code` still says why nothing was made).
  bool skipped = false;
  // The input held fewer frames than its header announced (a file cut
  // short) and what it held was converted: both lengths and the input's
  // rate. announcedFrames is 0 when it held them all.
  struct CutShort {
    u64 announcedFrames = 0;
    u64 foundFrames = 0;
    u32 rate = 0;
  } cutShort;
};

// Converts `input` to `output` as `options` say. A progress line is drawn on
// `progressOut` when it is not null.
ConversionResult ConvertFile(const Options& options, const std::string& input,
                             const std::string& output, std::FILE* progressOut,
                             bool progressImmediate);

// "Couldn't create file (0x80040204): Permission denied".
std::string DescribeFailure(ResultCode code, const std::string& reason);

}  // namespace audio::cli
