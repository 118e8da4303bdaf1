// The general interface's conversion: any writer, sub-format, rate and
// channel count, with progress and cancel, and the reason of a failure.
#include <cstring>
#include <new>
#include <string>

#include "AudioVersion.h"
#include "api/Audio.h"
#include "api/ConversionPlanner.h"
#include "api/FailureReason.h"
#include "api/HostOptions.h"
#include "api/LastReason.h"
#include "api/LibraryRegistry.h"
#include "api/ProgressStage.h"
#include "core/FileReaderSource.h"
#include "core/Quantizer.h"
#include "platform/FileIdentity.h"
#include "platform/PathEncoding.h"
#include "platform/TempOutput.h"

namespace audio {
namespace {

[[nodiscard]] ResultCode Convert(const char* inPath, const char* outPath,
                                 const AudioOptions* options) {
  if (inPath == nullptr || outPath == nullptr) {
    return Fail(kInvalidParameter,
                inPath == nullptr ? "the input path is NULL" : "the output path is NULL");
  }
  HostRequest asked;
  // A failed option read returns its code directly, with no reason set here.
  ResultCode result = ReadHostRequest(options, outPath, &asked);
  if (Failed(result)) return result;
  const HostOptions& host = asked.options;
  std::string reason;

  platform::TempOutput target;
  ProgressReport progress;
  progress.callback = host.progress;
  progress.user = host.user;
  ConversionHooks hooks;
  hooks.beforeOutput = [&](std::string* openPath) {
    // The hook runs only after the input has been parsed. It rejects an extension without a writer
    // before any file is created, unless a writer was named explicitly.
    if (asked.writer.writer == nullptr && LibraryRegistry().FindWriterByExtension(outPath) < 0) {
      return kUnsupportedFileFormat;
    }
    // This is the same-file check RunConversion makes, repeated here so the failure carries a
    // reason text.
    if (platform::IsSameExistingFile(inPath, outPath)) {
      reason = "the output is the input file";
      return kCantCreateFile;
    }
    // The writer opens the temporary path, and the output keeps its old name until Commit.
    if (!target.Create(outPath, &reason)) return kCantCreateFile;
    *openPath = target.tempPath();
    return kOk;
  };
  if (progress.callback != nullptr) {
    hooks.stageBeforeWriter = [&](const FileReaderSource& reader) -> Morph* {
      // The length is read once the chain is built. When the reader's length is unknown, the total
      // stays as it was. The stage runs on the calling thread, which is therefore where the
      // callback is called.
      if (reader.frames != kUnknownLength) progress.total = reader.frames;
      return new (std::nothrow) ProgressStage(&progress, reader.rate);
    };
  }

  ConversionRequest request;
  request.inPath = inPath;
  request.outPath = outPath;
  request.writer = asked.writer.writer;
  request.subFormat = asked.writer.subFormat;
  request.quantizerMode = ResolveQuantizerMode(host.quantizer);
  request.channels = host.channels;
  request.rate = host.rate;
  request.threadBudget = host.threads;
  ConversionDetails details;
  result = RunConversion(LibraryRegistry(), request, &hooks, &details);
  // A final progress report can still fail the conversion; in that case the temporary file is
  // discarded.
  if (Succeeded(result) && progress.callback != nullptr) result = FinishProgress(&progress);
  if (Succeeded(result)) {
    // Converting succeeded, but a failed rename still reports kCantCreateFile.
    if (!target.Commit(true, &reason)) return Fail(kCantCreateFile, reason);
    return result;
  }
  target.Discard();
  if (result == kCancelled) return Fail(result, "the progress callback asked to stop");
  // A reason set by the beforeOutput hook takes precedence over one derived from the code.
  if (reason.empty()) reason = ExplainFailure(result, inPath, outPath, &details);
  return Fail(result, reason);
}

}  // namespace
}  // namespace audio

extern "C" {

AUDIO_EXPORT int AUDIO_CALL audioVersion(void) {
  // A version without a patch number ("0.1") leaves the macro empty.
  return ((AUDIO_VERSION_MAJOR + 0) << 16) | ((AUDIO_VERSION_MINOR + 0) << 8) |
         (AUDIO_VERSION_PATCH + 0);
}

AUDIO_EXPORT int AUDIO_CALL audioConvert(const char* inPath, const char* outPath,
                                         const AudioOptions* options) {
  // The reason is cleared first, so a successful call leaves an empty reason.
  audio::ClearLastReason();
  const audio::platform::ScopedUtf8Paths utf8;
  return audio::Convert(inPath, outPath, options);
}

AUDIO_EXPORT int AUDIO_CALL audioGetLastReason(char* buffer, int size) {
  const std::string& reason = audio::LastReason();
  if (buffer == nullptr || size < 1) return audio::kInvalidParameter;
  const size_t room = static_cast<size_t>(size) - 1;
  // With a 10-character reason and size 5, four characters and a zero are copied and 10 is
  // returned. A return value at or above size therefore means the text was cut.
  const size_t length = reason.size() < room ? reason.size() : room;
  std::memcpy(buffer, reason.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(reason.size());
}

}  // extern "C"
