// One conversion from start to end, planned in one place: opens the input and
// its reader, creates the output and its writer, builds the chain between
// them (channel broker, resampler, the resampler the writer asks for),
// decides which stages run on worker threads and runs it. The library's
// exports and audioconv both convert through it; a tool adds what it needs
// through the hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api/ThreadPlan.h"
#include "core/FormatRegistry.h"
#include "core/ResultCode.h"
#include "core/TagWriting.h"
#include "core/Types.h"
#include "platform/File.h"

namespace audio {

class FileReaderSource;
class Morph;

struct ConversionRequest {
  const char* inPath = nullptr;
  const char* outPath = nullptr;
  // The writer, chosen where the caller's text was read; null: the one the
  // output's extension selects.
  const FileFormatDesc* writer = nullptr;
  // An entry of the writer's sub-format list, resolved once from the name
  // asked for (kUnlistedSubFormat when the writer has none of that name);
  // null: the writer's default.
  const SubFormat* subFormat = nullptr;
  // How the writer turns floats into integers: the caller's own mode, or the
  // library's current one that the caller read (ResolveQuantizerMode).
  int quantizerMode = kDefaultQuantizerMode;
  // The wanted output; 0 keeps the input's channels (within the writer's
  // range) and rate.
  int channels = 0;
  u32 rate = 0;
  // Registry index of the reader; kAutoFormat detects it.
  int readerIndex = kAutoFormat;
  // Cores the conversion may keep busy; kAllCores: every core.
  int threadBudget = kAllCores;
  // An open output to stream to instead of creating outPath, whose extension
  // (unless `writer` is given) still chooses the writer: a pipe, or any
  // output the writer must never seek on. The conversion takes it over and
  // closes it on every path; a writer that cannot stream is refused with
  // kUnsupportedFileFormat.
  platform::FileHandle outStream = platform::kInvalidFile;
  // Which of the input's tags the output carries.
  TagWriting tags = TagWriting::kAll;
};

// What a tool adds to a conversion; every member may be left empty.
struct ConversionHooks {
  // Called once the input was parsed, before the output is created. A
  // failure ends the conversion with its code. It may name, in `*openPath`,
  // the file the writer creates instead of the output (a temporary file that
  // takes the output's name later).
  std::function<ResultCode(std::string* openPath)> beforeOutput;
  // Makes a stage to go right after the reader once the chain is built (null
  // when memory ran out); the chain owns it.
  std::function<Morph*(const FileReaderSource& reader)> stageAfterReader;
  // Makes a stage to go right before the writer once the threads are
  // planned, so that it runs on the writer's thread, the calling one (null
  // when memory ran out); the chain owns it.
  std::function<Morph*(const FileReaderSource& reader)> stageBeforeWriter;
  // Receives the chain that is about to run, one line per stage from the
  // reader to the writer, and the thread plan's line.
  std::function<void(std::vector<std::string> lines)> chainDescribed;
};

// What is known of a conversion beyond its result code.
struct ConversionDetails {
  // Why the reader refused the input; empty when it did not or gave no
  // reason.
  std::string refusal;
  // The system's reason for the first failed read of the input.
  std::string readFailure;
  // errno as the run left it, for a failed write.
  int runErrno = 0;
  // An input that holds fewer frames than its header announced (a file cut
  // short): the frames announced, those found (and converted) and the
  // input's rate. announcedFrames is 0 when the input holds them all.
  u64 announcedFrames = 0;
  u64 foundFrames = 0;
  u32 inputRate = 0;
};

// Runs one conversion. `hooks` and `details` may be null.
[[nodiscard]] ResultCode RunConversion(const FormatRegistry& registry,
                                       const ConversionRequest& request,
                                       const ConversionHooks* hooks = nullptr,
                                       ConversionDetails* details = nullptr);

}  // namespace audio
