// What a conversion is asked for travels in its request: the writer's own
// sub-format entry, chosen once from the caller's text, and the quantizer
// mode. Two conversions with different modes at once each get their own
// bytes, and the library's current mode (which the fixed MP3 export sets for
// good) reaches only the requests that ask for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/ConversionPlanner.h"
#include "api/LibraryRegistry.h"
#include "api/WriterChoice.h"
#include "core/FileWriterSink.h"
#include "core/Quantizer.h"
#include "core/SampleFormat.h"
#include "platform/Thread.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio {
namespace {

using Bytes = std::vector<u8>;

// A mono float WAV at 22050 Hz whose samples fall between the 16-bit steps,
// so that every quantizer mode stores other bytes.
std::string WriteFloatInput(const std::string& name) {
  Bytes data;
  for (int i = 0; i < 22050; ++i) {
    const float x = 0.4f * static_cast<float>(std::sin(2 * 3.14159265358979 * 441.0 * i / 22050));
    u8 bytes[4];
    std::memcpy(bytes, &x, 4);
    data.insert(data.end(), bytes, bytes + 4);
  }
  const std::string path = test::ScratchPath(name);
  Bytes chunks = test::Fmt(3, 1, 22050, 32);
  test::Append(chunks, test::Chunk("data", data));
  test::WriteWholeFile(path, test::Wave(chunks));
  return path;
}

// What the recording writer was given, as its Run saw it.
struct Seen {
  const SubFormat* entry = nullptr;
  std::string name;
  int mode = -1;
};
Seen gSeen;

class RecordingWriter : public FileWriterSink {
 public:
  RecordingWriter(FileHandle file, const WriterSettings& settings, const FileFormatDesc* desc)
      : FileWriterSink(file, nullptr, settings, desc) {}
  ResultCode Run() override {
    gSeen.entry = subFormatEntry();
    gSeen.name = subFormat();
    gSeen.mode = quantizerMode();
    return CheckFormat();
  }
};

FileWriterSink* OpenRecordingWriter(FileHandle file, const char*, const WriterSettings& settings,
                                    const FileFormatDesc* desc) {
  return new RecordingWriter(file, settings, desc);
}

// Two names longer than any fixed buffer that differ in their last letter.
const std::string kLongA = std::string(140, 'n') + "a";
const std::string kLongB = std::string(140, 'n') + "b";
const SubFormat kLongNames[] = {{kLongA.c_str()}, {kLongB.c_str()}, {}};

TEST(RequestParameters, TheChosenEntryReachesTheWriter) {
  const FileFormatDesc desc = FileFormatDesc()
                                  .WithExtension("rec")
                                  .WithDescription("Recording writer")
                                  .WithOpenWriter(OpenRecordingWriter)
                                  .WithSubFormats(kLongNames);
  const std::string input = WriteFloatInput("entry-input.wav");
  const std::string output = test::ScratchPath("entry-output.rec");
  const struct {
    const SubFormat* entry;
    ResultCode result;
    const SubFormat* seen;
    int mode;
  } cases[] = {
      {&kLongNames[1], kOk, &kLongNames[1], 5},
      {&kLongNames[0], kOk, &kLongNames[0], 0},
      {nullptr, kOk, &kLongNames[1], 3},  // the middle of two
      // An entry of another list, or one the caller could not find, is refused.
      {&kSampleFormatList[1], kUnsupportedDataFormat, nullptr, 1},
      {&kUnlistedSubFormat, kUnsupportedDataFormat, nullptr, 1},
  };
  for (const auto& c : cases) {
    gSeen = Seen();
    ConversionRequest request;
    request.inPath = input.c_str();
    request.outPath = output.c_str();
    request.writer = &desc;
    request.subFormat = c.entry;
    request.quantizerMode = c.mode;
    EXPECT_EQ(RunConversion(LibraryRegistry(), request), c.result);
    EXPECT_EQ(gSeen.entry, c.seen);
    EXPECT_EQ(gSeen.mode, c.mode);
    EXPECT_EQ(gSeen.name, c.seen != nullptr ? c.seen->name : "");
  }
}

TEST(RequestParameters, TheHostsTextChoosesTheWritersOwnEntry) {
  // Both MP3 bit-rate writers list "128 kbit/s": the entry that travels is
  // the one of the writer chosen, found once without regard to case.
  const struct {
    const char* writer;
    const char* format;
    const char* description;
  } cases[] = {
      {"Average", "128 KBIT/S", "Average Bit Rate"},
      {"Constant", "128 kbit/s", "Constant Bit Rate"},
  };
  std::vector<const SubFormat*> entries;
  for (const auto& c : cases) {
    const WriterChoice choice = ChooseWriterFor("x.mp3", c.writer, c.format);
    ASSERT_EQ(choice.misfit, WriterMisfit::kNone) << c.writer;
    ASSERT_NE(choice.writer, nullptr);
    EXPECT_NE(std::strstr(choice.writer->description, c.description), nullptr);
    ASSERT_NE(choice.subFormat, nullptr);
    EXPECT_STREQ(choice.subFormat->name, "128 kbit/s");
    EXPECT_EQ(choice.subFormat->kbps, 128);
    EXPECT_EQ(FindSubFormat(choice.writer->subFormats, "128 kbit/s"), choice.subFormat);
    entries.push_back(choice.subFormat);
  }
  EXPECT_NE(entries[0], entries[1]);
  // A name that differs by a space is no entry of any writer.
  EXPECT_EQ(ChooseWriterFor("x.mp3", "", "128 kbit/s ").misfit, WriterMisfit::kNoSubFormat);
  const WriterChoice wav = ChooseWriterFor("x.wav", "", "pcm 16-BIT");
  ASSERT_NE(wav.writer, nullptr);
  EXPECT_EQ(wav.subFormat, FindSubFormat(wav.writer->subFormats, kPcm16Name));
}

// Converts the float input to 16-bit PCM WAV with `mode` in the request.
Bytes ConvertWithMode(const std::string& input, const std::string& output, int mode) {
  ConversionRequest request;
  request.inPath = input.c_str();
  request.outPath = output.c_str();
  request.writer = LibraryRegistry().GetEntry(LibraryRegistry().FindWriterByExtension("x.wav"));
  request.subFormat = FindSubFormat(request.writer->subFormats, kPcm16Name);
  request.quantizerMode = mode;
  request.threadBudget = 1;
  EXPECT_EQ(AudioConverter(LibraryRegistry()).Convert(request), kOk) << mode;
  return test::ReadWholeFile(output);
}

TEST(RequestParameters, ConversionsAtOnceEachKeepTheirOwnMode) {
  // The library's mode is neither of the two, and nothing changes it.
  const test::ScopedQuantizerMode library(7);
  const std::string input = WriteFloatInput("modes-input.wav");
  const Bytes rounding = ConvertWithMode(input, test::ScratchPath("alone-0.wav"), 0);
  const Bytes shaping = ConvertWithMode(input, test::ScratchPath("alone-2.wav"), 2);
  const Bytes feedback = ConvertWithMode(input, test::ScratchPath("alone-7.wav"), 7);
  ASSERT_GT(rounding.size(), 44000u);
  EXPECT_NE(rounding, shaping);
  EXPECT_NE(rounding, feedback);
  EXPECT_NE(shaping, feedback);
  for (int run = 0; run < 4; ++run) {
    Bytes first;
    Bytes second;
    platform::Thread other = platform::StartThread(
        [&] { second = ConvertWithMode(input, test::ScratchPath("together-2.wav"), 2); });
    ASSERT_TRUE(other.joinable());
    first = ConvertWithMode(input, test::ScratchPath("together-0.wav"), 0);
    other.Join();
    EXPECT_EQ(first, rounding) << run;
    EXPECT_EQ(second, shaping) << run;
  }
  EXPECT_EQ(GetQuantizerMode(), 7);
}

// The fixed export's lasting effect: audioWAV2MP3 sets the library's mode to
// 0 even when no writer offers the bit rate, and every later conversion that
// names no mode of its own rounds; one that names a mode keeps it.
TEST(RequestParameters, TheMp3ExportLeavesRoundingForLaterConversions) {
  const test::ScopedQuantizerMode library(1);
  const std::string input = WriteFloatInput("export-input.wav");
  const std::string output = test::ScratchPath("export-output.wav");
  AudioOptions options = {};
  options.size = sizeof options;
  options.format = kPcm16Name;
  options.rate = 22050;
  options.channels = 1;
  auto convert = [&](int quantizer) {
    options.quantizer = quantizer;
    EXPECT_EQ(audioConvert(input.c_str(), output.c_str(), &options), 0) << quantizer;
    return test::ReadWholeFile(output);
  };
  auto exported = [&] {
    EXPECT_EQ(audioWAV2PCM16(input.c_str(), output.c_str()), 0);
    return test::ReadWholeFile(output);
  };
  const Bytes dither = convert(1);
  const Bytes rounding = convert(0);
  ASSERT_NE(dither, rounding);
  EXPECT_EQ(convert(-1), dither);
  EXPECT_EQ(exported(), dither);

  EXPECT_EQ(audioWAV2MP3(input.c_str(), test::ScratchPath("none.mp3").c_str(), 100),
            static_cast<int>(kUnknownError));
  EXPECT_EQ(GetQuantizerMode(), 0);
  EXPECT_EQ(exported(), rounding);
  EXPECT_EQ(convert(-1), rounding);
  EXPECT_EQ(convert(1), dither);
  EXPECT_EQ(GetQuantizerMode(), 0);
}

}  // namespace
}  // namespace audio
