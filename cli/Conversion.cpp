#include "cli/Conversion.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "api/Audio.h"
#include "api/ConversionPlanner.h"
#include "api/FailureReason.h"
#include "api/LibraryRegistry.h"
#include "cli/Info.h"
#include "cli/Progress.h"
#include "cli/StandardStreams.h"
#include "cli/SubFormats.h"
#include "core/FileReaderSource.h"
#include "core/Quantizer.h"
#include "platform/FileIdentity.h"
#include "platform/Module.h"
#include "platform/PathQueries.h"
#include "platform/TempOutput.h"

namespace audio::cli {

using platform::IsFolder;
using platform::NotARegularFile;
using platform::PathExists;
using platform::TempOutput;
using platform::WhyCannotRead;

namespace {

std::string NoWriterReason(const std::string& output) {
  if (IsFolder(output)) return "the output is a folder; name a file, or give the folder with -o";
  const char* extension = PathExtension(output.c_str());
  return std::string("no writer for the extension \"") + extension +
         "\"; writable extensions: " + WritableExtensions();
}

// Why a writer refused the channel count asked for, or empty.
std::string ChannelRangeReason(const Options& options, const std::string& output) {
  const FormatRegistry& registry = LibraryRegistry();
  const int index = options.writerIndex >= 0 ? options.writerIndex
                                             : registry.FindWriterByExtension(output.c_str());
  if (options.channels <= 0 || index < 0) return {};
  const FileFormatDesc* writer = registry.GetEntry(index);
  if (options.channels >= writer->minChannels && options.channels <= writer->maxChannels) return {};
  return std::string("\"") + writer->description + "\" writes " +
         std::to_string(writer->minChannels) + " to " + std::to_string(writer->maxChannels) +
         " channels, not " + std::to_string(options.channels);
}

// Checks that apply before anything is created: the output is not the input
// and, with --no-clobber, does not exist.
bool CheckTarget(const Options& options, const std::string& input, const std::string& output,
                 ConversionResult* result) {
  if (platform::IsSameExistingFile(input.c_str(), output.c_str())) {
    result->code = kCantCreateFile;
    result->reason = "the output is the input file";
    return false;
  }
  if (options.noClobber && PathExists(output)) {
    result->code = kCantCreateFile;
    result->reason = "the file exists and --no-clobber keeps it";
    result->skipped = true;
    return false;
  }
  return true;
}

// One output named by the user replaces the file a link at that name leads
// to; an output in the -o folder replaces only the folder's own entry, so
// that a link put there never leads a batch's output out of the folder.
bool FollowsLink(const Options& options) {
  return options.outputDir.empty();
}

[[nodiscard]] ResultCode RunExport(const Options& options, const std::string& input,
                                   const std::string& temp) {
  if (options.exportName == "pcm16") return audioWAV2PCM16(input.c_str(), temp.c_str());
  if (options.exportName == "au") return audioWAV2AU(input.c_str(), temp.c_str());
  return audioWAV2MP3(input.c_str(), temp.c_str(), options.kbps);
}

// Adds what is known beyond the code.
void ExplainFailure(const Options& options, const std::string& input, const std::string& output,
                    ConversionResult* result) {
  if (!result->reason.empty()) return;
  switch (result->code) {
    case kCantOpenFile:
      result->reason = WhyCannotRead(input);
      break;
    case kUnsupportedFileFormat:
      if (LibraryRegistry().FindWriterByExtension(output.c_str()) < 0) {
        result->reason = NoWriterReason(output);
      } else {
        result->reason = "no reader recognises the file";
      }
      break;
    case kMissingComponent:
      result->reason = MissingEncoderReason(output);
      break;
    case kInvalidParameter:
      result->reason = ChannelRangeReason(options, output);
      break;
    case kUnknownError:
      if (options.action == Action::kExport && options.exportName == "mp3") {
        ExportTakesBitRate(options.kbps, &result->reason);
      }
      break;
    default:
      break;
  }
  // Asked for, what the reader says of the input when it refuses it.
  if (result->reason.empty() && options.verbosity == Verbosity::kVerbose) {
    std::string why;
    if (ReaderVerdict(input, &why) == result->code) result->reason = why;
  }
}

// The library's conversion with the tool's parts: the output goes to a
// temporary file, a progress stage follows the reader, the chain is kept for
// --verbose and what is known beyond the code becomes the reason.
void ConvertThroughPlanner(const Options& options, const std::string& input,
                           const std::string& output, std::FILE* progressOut,
                           bool progressImmediate, TempOutput* target, ConversionResult* result) {
  // "-": the standard output, of the type --ext or --to names.
  const bool toStream = IsStandardStream(output);
  const std::string typeName = toStream ? StreamTypeName(options) : output;
  std::unique_ptr<ProgressLine> line;
  ConversionHooks hooks;
  // The library creates the output only after the input was parsed; the
  // same order keeps the same first failure.
  hooks.beforeOutput = [&](std::string* openPath) {
    if (options.writerIndex < 0 && LibraryRegistry().FindWriterByExtension(typeName.c_str()) < 0) {
      result->reason = NoWriterReason(typeName);
      return kUnsupportedFileFormat;
    }
    if (toStream) {
      if (!StandardOutputIs(input)) return kOk;
      result->reason = "the standard output is the input file";
      return kCantCreateFile;
    }
    if (!CheckTarget(options, input, output, result)) return result->code;
    if (!target->Create(output, &result->reason, FollowsLink(options))) return kCantCreateFile;
    *openPath = target->tempPath();
    return kOk;
  };
  hooks.stageAfterReader = [&](const FileReaderSource& reader) -> Morph* {
    line = std::make_unique<ProgressLine>(progressOut, progressOut != nullptr, progressImmediate,
                                          reader.frames, reader.rate);
    if (!options.batch() && IsStandardStream(options.inputs.front())) {
      return new (std::nothrow) SpooledInputMorph(line.get(), input);
    }
    return new (std::nothrow) ProgressMorph(line.get());
  };
  hooks.chainDescribed = [&](std::vector<std::string> lines) { result->chain = std::move(lines); };

  ConversionRequest request;
  request.inPath = input.c_str();
  request.outPath = output.c_str();
  request.writer =
      options.writerIndex >= 0 ? LibraryRegistry().GetEntry(options.writerIndex) : nullptr;
  request.subFormat = options.subFormat;
  request.quantizerMode = ResolveQuantizerMode(options.quantizerSet ? options.quantizer : -1);
  request.channels = options.channels;
  request.rate = static_cast<u32>(options.rate);
  request.threadBudget = options.threadBudget;
  if (options.noTags) request.tags = TagWriting::kNone;
  if (toStream) {
    request.outPath = typeName.c_str();
    request.outStream = DuplicateStandardOutput(&result->reason);
    if (request.outStream == platform::kInvalidFile) {
      result->code = kCantCreateFile;
      return;
    }
  }
  ConversionDetails details;
  result->code = RunConversion(LibraryRegistry(), request, &hooks, &details);
  if (line) line->Finish();
  // Asked for, what the reader says of an input it refused.
  if (options.verbosity == Verbosity::kVerbose && !details.refusal.empty()) {
    result->reason = details.refusal;
  }
  if (result->code == kCantWriteFile && details.runErrno != 0) {
    result->reason = std::strerror(details.runErrno);
  }
  if (result->code == kCantReadFile && !details.readFailure.empty()) {
    result->reason = details.readFailure;
  }
  result->cutShort.announcedFrames = details.announcedFrames;
  result->cutShort.foundFrames = details.foundFrames;
  result->cutShort.rate = details.inputRate;
}

}  // namespace

std::string DescribeFailure(ResultCode code, const std::string& reason) {
  char message[128];
  audioGetErrorMsg(code, message, sizeof message);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = std::string(message) + " (" + hex + ")";
  if (!reason.empty()) text += ": " + reason;
  return text;
}

ConversionResult ConvertFile(const Options& options, const std::string& input,
                             const std::string& output, std::FILE* progressOut,
                             bool progressImmediate) {
  ConversionResult result;
  TempOutput target;

  // A FIFO or a device would block the library's open or never end.
  result.reason = NotARegularFile(input);
  if (!result.reason.empty()) {
    result.code = kCantOpenFile;
    return result;
  }
  const bool toStream = IsStandardStream(output);
  if (options.action == Action::kExport) {
    // An export writes a file, which then goes to the standard output.
    const std::string file =
        toStream ? TemporaryFolder() + "/stdout" + StreamTypeName(options).substr(1) : output;
    if (toStream && StandardOutputIs(input)) {
      result.code = kCantCreateFile;
      result.reason = "the standard output is the input file";
      return result;
    }
    if (!toStream && !CheckTarget(options, input, output, &result)) return result;
    if (!target.Create(file, &result.reason, FollowsLink(options))) {
      result.code = kCantCreateFile;
      return result;
    }
    result.chain.push_back("export:    audioWAV2" +
                           std::string(options.exportName == "pcm16" ? "PCM16"
                                       : options.exportName == "au"  ? "AU"
                                                                     : "MP3"));
    result.code = RunExport(options, input, target.tempPath());
  } else {
    ConvertThroughPlanner(options, input, output, progressOut, progressImmediate, &target, &result);
  }

  if (Succeeded(result.code) && toStream) {
    if (options.action == Action::kExport &&
        !CopyToStandardOutput(target.tempPath(), &result.reason)) {
      result.code = kCantWriteFile;
    }
    return result;
  }
  if (Succeeded(result.code)) {
    if (!target.Commit(!options.noClobber, &result.reason)) {
      result.code = kCantCreateFile;
      if (options.noClobber && PathExists(output)) {
        result.reason = "the file exists and --no-clobber keeps it";
        result.skipped = true;
      }
    }
    return result;
  }
  ExplainFailure(options, input, toStream ? StreamTypeName(options) : output, &result);
  return result;
}

}  // namespace audio::cli
