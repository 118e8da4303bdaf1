#include "cli/KeptQuality.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "api/LibraryRegistry.h"
#include "api/WriterChoice.h"
#include "cli/SubFormats.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/SampleFormat.h"
#include "platform/PathQueries.h"

namespace audio::cli {

using platform::NotARegularFile;

namespace {

// Below this rate MPEG audio is MPEG-2 or 2.5, whose bit rates stop at 160
// kbit/s; the encoders hold a higher one to that.
constexpr u32 kMpeg1LowestRate = 32000;
constexpr int kLowRateHighestKbps = 160;

// What the reader finds in an input that a sub-format can keep.
struct InputFacts {
  std::string sampleFormat;
  // Coded audio in frames (MPEG), with its bit rate in bit/s (the average
  // where it varies; 0 when not known).
  bool framed = false;
  u32 bitRate = 0;
  u32 rate = 0;
};

// False when the input cannot be read, or when it is coded audio and no
// writer takes bit rates (`bitRates`): then nothing is to be kept, and the
// scan of a long MPEG stream that opening makes is left to the conversion.
// Whether a reader reads framed audio is its kind, known before Open.
bool ReadInputFacts(const std::string& path, bool bitRates, InputFacts* facts) {
  FileReaderSource* reader = nullptr;
  ResultCode code = LibraryRegistry().OpenSource(&reader, path.c_str(), kAutoFormat);
  FramedStreamInfo layout;
  if (Succeeded(code)) facts->framed = reader->DescribeFramedStream(&layout);
  if (Succeeded(code) && facts->framed && !bitRates) code = kUnsupportedDataFormat;
  if (Succeeded(code)) code = reader->Open();
  if (Succeeded(code)) {
    facts->sampleFormat = reader->sampleFormat;
    facts->rate = reader->rate;
    facts->bitRate = reader->CodedBitRate();
  }
  if (reader != nullptr) reader->Release();
  return Succeeded(code);
}

// Whether `output` stores every value of `input` exactly.
bool StoresExactly(SampleFormat output, SampleFormat input) {
  if (output == input || output == SampleFormat::kFloat64) return true;
  // The widest integers each format stores exactly (G.711 none but its
  // codes), and the width each needs: G.711 codes expand to 16-bit values,
  // floats fit no integer format.
  const auto storedBits = [](SampleFormat format) {
    switch (format) {
      case SampleFormat::kPcm8:
        return 8;
      case SampleFormat::kPcm16:
        return 16;
      case SampleFormat::kPcm24:
      case SampleFormat::kFloat32:
        return 24;
      case SampleFormat::kPcm32:
        return 32;
      default:
        return 0;
    }
  };
  const auto neededBits = [](SampleFormat format) {
    switch (format) {
      case SampleFormat::kPcm8:
        return 8;
      case SampleFormat::kPcm24:
        return 24;
      case SampleFormat::kPcm32:
        return 32;
      case SampleFormat::kFloat32:
      case SampleFormat::kFloat64:
        return INT_MAX;
      default:
        return 16;
    }
  };
  return neededBits(input) <= storedBits(output);
}

// The input's sample format where a writer lists it; else the default of the
// first writer, and what that loses.
std::string KeepSampleFormat(SampleFormat input, const std::vector<int>& writers,
                             Options* resolved) {
  const char* name = SampleFormatName(input);
  for (const int writer : writers) {
    if (const SubFormat* entry = MatchSubFormat(writer, name)) {
      resolved->format = entry->name;
      resolved->subFormat = entry;
      resolved->writerIndex = writer;
      return {};
    }
  }
  const SubFormat* fallbackEntry =
      DefaultSubFormat(LibraryRegistry().GetEntry(writers.front())->subFormats);
  if (fallbackEntry == nullptr) return {};
  const char* fallback = fallbackEntry->name;
  // Samples bound for a coded format (MP3) were asked for with its name.
  const std::optional<SampleFormat> stored = fallbackEntry->sampleFormat;
  if (!stored || StoresExactly(*stored, input)) return {};
  return std::string("its writer has no \"") + name + "\" and writes \"" + fallback + "\"";
}

// The lowest bit rate at or above the input's that a writer lists, else the
// highest, and what that loses. A writer of a constant bit rate is asked
// first: it holds the rate in every frame, where an average may end below.
std::string KeepBitRate(const InputFacts& facts, std::vector<int> writers, Options* resolved) {
  std::stable_partition(writers.begin(), writers.end(), [](int writer) {
    return LibraryRegistry().GetEntry(writer)->writerVariant == kWriterConstantBitRate;
  });
  const int kbps = static_cast<int>((facts.bitRate + 500) / 1000);
  const u32 outputRate = resolved->rate > 0 ? static_cast<u32>(resolved->rate) : facts.rate;
  const int ceiling = outputRate < kMpeg1LowestRate ? kLowRateHighestKbps : INT_MAX;
  const SubFormat* above = nullptr;
  int aboveWriter = -1;
  const SubFormat* highest = nullptr;
  int highestWriter = -1;
  for (const int writer : writers) {
    for (const SubFormat* entry = LibraryRegistry().GetEntry(writer)->subFormats;
         entry != nullptr && entry->name != nullptr; ++entry) {
      if (entry->kbps <= 0 || entry->kbps > ceiling) continue;
      if (entry->kbps >= kbps && (above == nullptr || entry->kbps < above->kbps)) {
        above = entry;
        aboveWriter = writer;
      }
      if (highest == nullptr || entry->kbps > highest->kbps) {
        highest = entry;
        highestWriter = writer;
      }
    }
  }
  if (above != nullptr) {
    resolved->format = above->name;
    resolved->subFormat = above;
    resolved->writerIndex = aboveWriter;
    return {};
  }
  // A writer of quality levels, chosen with --writer, keeps its default.
  if (highest == nullptr) return {};
  resolved->format = highest->name;
  resolved->subFormat = highest;
  resolved->writerIndex = highestWriter;
  std::string where = "its writers";
  if (ceiling != INT_MAX) where += " at " + std::to_string(outputRate) + " Hz";
  return "its " + std::to_string(kbps) + " kbit/s are more than \"" + highest->name +
         "\", the highest bit rate of " + where;
}

std::string Seconds(u64 frames, u32 rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", rate != 0 ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

}  // namespace

std::string KeepInputQuality(const std::string& input, const std::string& output,
                             Options* resolved) {
  if (resolved->action != Action::kConvert || !resolved->format.empty()) return {};
  const std::vector<int> writers =
      resolved->writerIndex >= 0 ? std::vector<int>{resolved->writerIndex} : WritersOfType(output);
  // A FIFO or a device would block the reader; the conversion refuses it.
  if (writers.empty() || !NotARegularFile(input).empty()) return {};
  bool bitRates = false;
  for (const int writer : writers) bitRates = bitRates || TakesBitRates(writer);
  InputFacts facts;
  if (!ReadInputFacts(input, bitRates, &facts)) return {};
  SampleFormat stored;
  if (ParseSampleFormat(facts.sampleFormat.c_str(), &stored)) {
    return KeepSampleFormat(stored, writers, resolved);
  }
  if (facts.framed && facts.bitRate > 0) return KeepBitRate(facts, writers, resolved);
  return {};
}

std::string QualityNotice(size_t count, const std::string& example) {
  const std::string outputs = count == 1 ? "1 output" : std::to_string(count) + " outputs";
  return "audioconv: note: " + outputs + " could not keep the input's quality (" + example +
         "); without --format an output keeps the input's sample format, and lossy input (MP3, "
         "MP2) is re-encoded at no lower a bit rate where a writer has one, which still loses "
         "some quality; --format chooses the sub-format (audioconv --formats lists them)\n";
}

std::string CutShortWarning(const std::string& input, const std::string& output,
                            const ConversionResult& result) {
  const ConversionResult::CutShort& cut = result.cutShort;
  if (cut.announcedFrames == 0) return {};
  return "audioconv: " + input + " -> " + output + ": warning: the input holds " +
         std::to_string(cut.foundFrames) + " frames (" + Seconds(cut.foundFrames, cut.rate) +
         " s) of the " + std::to_string(cut.announcedFrames) + " (" +
         Seconds(cut.announcedFrames, cut.rate) +
         " s) its header announces; what it holds was converted\n";
}

std::string CutShortJson(const ConversionResult& result) {
  const ConversionResult::CutShort& cut = result.cutShort;
  if (cut.announcedFrames == 0) return {};
  return "\"warning\":{\"message\":\"the input holds fewer frames than its header announces\","
         "\"announcedFrames\":" +
         std::to_string(cut.announcedFrames) +
         ",\"announcedSeconds\":" + Seconds(cut.announcedFrames, cut.rate) +
         ",\"foundFrames\":" + std::to_string(cut.foundFrames) +
         ",\"foundSeconds\":" + Seconds(cut.foundFrames, cut.rate) + "}";
}

}  // namespace audio::cli
