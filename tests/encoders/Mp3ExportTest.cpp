// audioWAV2MP3 from a WAV file to the recording stand-ins: the writer and
// sub-format the bit rate selects, the record the encoder library gets after
// the chain made the stream 22050 Hz mono, and the outcome without a library.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "EncoderFixtures.h"
#include "api/Audio.h"
#include "core/Quantizer.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio::test {
namespace {

// One second of a stereo 44100 Hz 16-bit tone.
std::string WriteStereoWav(const std::string& name) {
  const u32 frames = 44100;
  std::vector<i16> samples;
  for (u32 i = 0; i < frames; ++i) {
    const auto v = static_cast<i16>(
        std::lround(16000 * std::sin(2 * 3.14159265358979323846 * 440.0 * i / 44100)));
    samples.insert(samples.end(), {v, v});
  }
  const std::string path = ScratchPath(name);
  WriteWholeFile(path, Pcm16Wave(2, 44100, samples));
  return path;
}

struct ExportCase {
  const char* name;
  Mp3Library library;
  int kbps;
  // Expected.
  ResultCode result;
  bool fileCreated;
  u32 configKind;  // 256 LAME form, 0 classic form; unused without calls
  u32 rate;
  u32 bitRate;
  u32 maxBitRate;
  u32 averageBitRate;
};

void PrintTo(const ExportCase& c, std::ostream* out) {
  *out << c.name;
}

const ExportCase kCases[] = {
    {"NoLibraryLeavesAnEmptyFile", Mp3Library::kNone, 128, kMissingComponent, true, 0, 0, 0, 0, 0},
    {"Kbps128IsAverage", Mp3Library::kLame, 128, kOk, true, 256, 22050, 8, 160, 128000},
    {"Kbps8IsConstant", Mp3Library::kLame, 8, kOk, true, 256, 22050, 8, 8, 0},
    {"Kbps320IsConstantLimitedTo160", Mp3Library::kLame, 320, kOk, true, 256, 22050, 160, 160, 0},
    {"BladeOnlyResamplesTo32000", Mp3Library::kBladeOnly, 128, kOk, true, 0, 32000, 128, 0, 0},
    {"Kbps100IsNotOffered", Mp3Library::kLame, 100, kUnknownError, false, 0, 0, 0, 0, 0},
};

class Mp3Export : public testing::TestWithParam<ExportCase> {
 protected:
  // audioWAV2MP3 changes the mode for the whole process; the next test gets
  // back the one this test found.
  const test::ScopedQuantizerMode quantizer_{1};
};

TEST_P(Mp3Export, ConvertsThroughTheChosenWriter) {
  const ExportCase& c = GetParam();
  StandinLibraries libraries(c.library, Mp2Library::kNone);
  ASSERT_TRUE(libraries.ok());
  const std::string input = WriteStereoWav("export-input.wav");
  const std::string output = ScratchPath("export-output.mp3");

  EXPECT_EQ(audioWAV2MP3(input.c_str(), output.c_str(), c.kbps), c.result);
  EXPECT_EQ(GetQuantizerMode(), 0);
  EXPECT_EQ(FileExists(output), c.fileCreated);
  const std::vector<std::string> log = StandinLog();
  if (c.result != kOk) {
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ReadWholeFile(output).empty());
    return;
  }

  ASSERT_FALSE(log.empty());
  const Record record(Argument(FindCall(log, "beInitStream"), "record"));
  EXPECT_EQ(record.U32(0), c.configKind);
  if (c.configKind == 256) {
    EXPECT_EQ(record.U32(12), c.rate);
    EXPECT_EQ(record.U32(20), 3u);  // the chain made the stream mono
    EXPECT_EQ(record.U32(24), c.bitRate);
    EXPECT_EQ(record.U32(28), c.maxBitRate);
    EXPECT_EQ(record.U32(36), 0u);
    EXPECT_EQ(record.U32(68), c.averageBitRate != 0 ? 1u : 0u);
    EXPECT_EQ(record.U32(76), c.averageBitRate);
  } else {
    EXPECT_EQ(record.U32(4), c.rate);
    EXPECT_EQ(record.U8(8), 3u);
    EXPECT_EQ(record.U16(9), c.bitRate);
  }

  // One second of input reaches the encoder at its rate, in one channel.
  u32 samples = 0;
  for (const std::string& line : log) {
    if (line.rfind("beEncodeChunkFloatS16NI ", 0) == 0) {
      EXPECT_EQ(Argument(line, "same"), "1");
      samples += static_cast<u32>(std::stoul(Argument(line, "samples")));
    }
  }
  EXPECT_NEAR(samples, c.rate, 2.0);
  EXPECT_EQ(CallNames(log).back(), "beWriteVBRHeader");
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp3Export, testing::ValuesIn(kCases), CaseName<ExportCase>);

}  // namespace
}  // namespace audio::test
