#include "cli/Conversion.h"

#include <cerrno>
#include <cstring>

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/ChainBuilder.h"
#include "api/LibraryRegistry.h"
#include "cli/Info.h"
#include "cli/OutputFile.h"
#include "cli/Progress.h"
#include "cli/SubFormats.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/Quantizer.h"
#include "encoders/BladeEncoder.h"
#include "encoders/TooLameEncoder.h"
#include "formats/mpeg/MpegFileReader.h"
#include "morphs/ChannelBrokerMorph.h"
#include "morphs/ReadAheadMorph.h"
#include "morphs/ResamplingMorph.h"
#include "platform/FileIdentity.h"
#include "platform/Module.h"

namespace audio::cli {
namespace {

const char* QuantizerName(int mode) {
  switch (mode) {
    case 0:
      return "rounding";
    case 2:
      return "noise shaping";
    case 3:
      return "shaped dither, 64 taps";
    case 4:
      return "shaped dither, 128 taps";
    case 5:
      return "shaped dither, 256 taps";
    case 6:
      return "truncation";
    case 7:
      return "error feedback";
    default:
      return "dither";
  }
}

std::string Describe(const char* what, u32 channels, u32 rate) {
  return std::string(what) + ", " + std::to_string(channels) +
         (channels == 1 ? " channel, " : " channels, ") + std::to_string(rate) + " Hz";
}

// One line per stage, from the reader to the writer.
std::vector<std::string> DescribeChain(FileReaderSource* reader, FileWriterSink* writer) {
  std::vector<std::string> lines;
  lines.push_back("reader:    " + std::string(reader->desc()->description) + ", " +
                  Describe(reader->sampleFormat, reader->channels, reader->rate));
  const auto* mpeg = dynamic_cast<const MpegFileReader*>(reader);
  if (mpeg != nullptr && mpeg->mixesToMono()) {
    lines.push_back("decoder:   2 to 1 channels, mixed before synthesis");
  }
  Source* stage = reader;
  while (stage->peer() != nullptr && stage->peer() != writer) {
    Sink* next = stage->peer();
    const StreamFormat in = stage->GetFormat();
    Source* nextSource = next->GetSourceFace();
    if (nextSource == nullptr) break;
    const StreamFormat out = nextSource->GetFormat();
    const u32 inChannels = in.channels, inRate = in.rate;
    const u32 outChannels = out.channels, outRate = out.rate;
    if (dynamic_cast<ChannelBrokerMorph*>(next) != nullptr) {
      lines.push_back("broker:    " + std::to_string(inChannels) + " to " +
                      std::to_string(outChannels) + " channels");
    } else if (dynamic_cast<ResamplingMorph*>(next) != nullptr) {
      lines.push_back("resampler: " + std::to_string(inRate) + " to " + std::to_string(outRate) +
                      " Hz, quality " + std::to_string(ResamplingMorph::kConversionQuality));
    }
    stage = nextSource;
  }
  SampleFormat format;
  std::string quantizer;
  const int copyBits = writer->ExactCopyBits();
  if (copyBits > 0) {
    quantizer = "none, the " + std::to_string(copyBits) + "-bit samples are copied exactly";
  } else if (ParseSampleFormat(writer->subFormat(), &format) &&
             (format == SampleFormat::kFloat32 || format == SampleFormat::kFloat64)) {
    quantizer = "none, floats are stored";
  } else if (ParseSampleFormat(writer->subFormat(), &format) && format == SampleFormat::kPcm32) {
    quantizer = "none, 32-bit samples are scaled and truncated";
  } else {
    quantizer = "mode " + std::to_string(GetQuantizerMode()) + " (" +
                QuantizerName(GetQuantizerMode()) + ")";
  }
  lines.push_back("quantizer: " + quantizer);
  const StreamFormat output = stage->GetFormat();
  lines.push_back("writer:    " + std::string(writer->desc()->description) + ", " +
                  Describe(writer->subFormat(), output.channels, output.rate));
  return lines;
}

// The encoder libraries a writer loads and where they were looked for.
std::string MissingEncoderReason(const std::string& output) {
  const FormatRegistry& registry = LibraryRegistry();
  const int index = registry.FindWriterByExtension(output.c_str());
  if (index < 0) return {};
  const char* extension = registry.GetEntry(index)->extension;
  if (CompareNoCase(extension, "mp2") == 0) {
    return std::string("the encoder library ") + TooLameEncoder::kLibraryName +
           " was not found; looked for " +
           platform::DescribeModuleSearch(TooLameEncoder::kLibraryName);
  }
  return std::string("the encoder library ") + BladeEncoder::kLameLibraryName + " or " +
         BladeEncoder::kBladeLibraryName + " was not found; looked for " +
         platform::DescribeModuleSearch(BladeEncoder::kLameLibraryName) + "; and for " +
         platform::DescribeModuleSearch(BladeEncoder::kBladeLibraryName);
}

std::string NoWriterReason(const std::string& output) {
  const char* extension = PathExtension(output.c_str());
  return std::string("no writer for the extension \"") + extension +
         "\"; writable extensions: " + WritableExtensions();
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

ResultCode RunExport(const Options& options, const std::string& input, const std::string& temp) {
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

}  // namespace

std::string WritableExtensions() {
  const FormatRegistry& registry = LibraryRegistry();
  std::string list;
  const char* last = nullptr;
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    if (desc->openWriter == nullptr) continue;
    if (last != nullptr && CompareNoCase(last, desc->extension) == 0) continue;
    if (!list.empty()) list += ", ";
    list += desc->extension;
    last = desc->extension;
  }
  return list;
}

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
  OutputFile target;

  // A FIFO or a device would block the library's open or never end.
  result.reason = NotARegularFile(input);
  if (!result.reason.empty()) {
    result.code = kCantOpenFile;
    return result;
  }
  if (options.action == Action::kExport) {
    if (!CheckTarget(options, input, output, &result)) return result;
    if (!target.Create(output, &result.reason)) {
      result.code = kCantCreateFile;
      return result;
    }
    result.chain.push_back("export:    audioWAV2" +
                           std::string(options.exportName == "pcm16" ? "PCM16"
                                       : options.exportName == "au"  ? "AU"
                                                                     : "MP3"));
    result.code = RunExport(options, input, target.tempPath());
  } else {
    const FormatRegistry& registry = LibraryRegistry();
    FileReaderSource* reader = nullptr;
    FileWriterSink* writer = nullptr;
    bool linked = false;
    result.code = registry.OpenSource(&reader, input.c_str(), kAutoFormat);
    if (Succeeded(result.code)) {
      result.code = reader->Open();
      if (Failed(result.code) && options.verbosity == Verbosity::kVerbose) {
        result.reason = reader->refusal();
      }
    }
    // The library creates the output only after the input was parsed; the
    // same order keeps the same first failure.
    if (Succeeded(result.code) && registry.FindWriterByExtension(output.c_str()) < 0) {
      result.code = kUnsupportedFileFormat;
      result.reason = NoWriterReason(output);
    }
    if (Succeeded(result.code) && CheckTarget(options, input, output, &result) &&
        !target.Create(output, &result.reason)) {
      result.code = kCantCreateFile;
    }
    if (Succeeded(result.code)) {
      result.code = registry.OpenSink(&writer, target.tempPath().c_str(), options.format.c_str(),
                                      kAutoFormat);
    }
    ProgressLine line(progressOut, progressOut != nullptr, progressImmediate,
                      reader ? reader->frames : 0, reader ? reader->rate : 0);
    if (Succeeded(result.code)) {
      result.code = BuildChain(reader, writer, options.channels, static_cast<u32>(options.rate));
      linked = writer->peer() != nullptr;
    }
    if (Succeeded(result.code) && ReadAheadEnabled()) {
      result.code = InsertReadAhead(reader, writer);
    }
    if (Succeeded(result.code)) {
      auto* meter = new (std::nothrow) ProgressMorph(&line);
      if (meter == nullptr) {
        result.code = kOutOfMemory;
      } else {
        InsertAfter(reader, meter);
        result.chain = DescribeChain(reader, writer);
      }
    }
    if (Succeeded(result.code)) {
      errno = 0;
      result.code = writer->Run();
      if (result.code == kCantWriteFile && errno != 0) result.reason = std::strerror(errno);
    }
    if (result.code == kCantReadFile && reader != nullptr && *reader->readFailure() != '\0') {
      result.reason = reader->readFailure();
    }
    line.Finish();
    if (linked) {
      writer->Release();
    } else {
      if (writer != nullptr) writer->Release();
      if (reader != nullptr) reader->Release();
    }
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
  ExplainFailure(options, input, output, &result);
  return result;
}

}  // namespace audio::cli
