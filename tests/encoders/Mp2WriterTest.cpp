// The MP2 writer against a recording stand-in of the encoder library: the
// choice of rate and bit rate, the configuration record, the frames and the
// close, checked from the stand-in's log and the bytes it wrote through the
// file handle it was given.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EncoderFixtures.h"
#include "core/FileWriterSink.h"
#include "core/FormatRegistry.h"
#include "encoders/Mp2Format.h"
#include "encoders/TooLameEncoder.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

constexpr const char* kOutput = "writer-test.mp2";
// One MPEG layer II frame holds 1152 samples per channel. The writer hands the library one frame
// per toolameInit/toolameEncodeFrame cycle, so frame counts below are rounded up to this size.
constexpr u32 kFrame = 1152;

// Each run gets a fresh registry holding only the MP2 writer at index 0, and TooLame's library is
// the one checked for unloading.
WriterRun RunWriter(const char* subFormat, Source* source) {
  FormatRegistry registry;
  RegisterMp2Writer(registry);
  return RunRegisteredWriter(registry, 0, subFormat, source, kOutput,
                             {TooLameEncoder::kLibraryName});
}

std::string Repeat(const std::string& text, u32 times) {
  std::string result;
  for (u32 i = 0; i < times; ++i) result += text;
  return result;
}

struct Mp2Case {
  const char* name;
  const char* subFormat;
  u32 inputRate;
  u32 channels;
  u32 frames;
  // Expected.
  u32 rate;
  u32 bitRate;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Mp2Case& c, std::ostream* out) {
  *out << c.name;
}

// In these cases, 8000 and 32000 Hz inputs are encoded at 16000 Hz, and 50000 Hz at 48000. At
// 22050 Hz, 256 kbit/s gives 160. 2000 mono frames give one full frame plus 848 padded, and 3 ×
// 1152 frames fill exactly three frames.
const Mp2Case kRunCases[] = {
    {"Rate8000ResamplesTo16000", "", 8000, 1, 8000, 16000, 96},
    {"Rate44100With384KeepsBoth", "384 kbit/s", 44100, 2, 5000, 44100, 384},
    {"Rate22050With256Gives160", "256 kbit/s", 22050, 2, 5000, 22050, 160},
    {"Rate32000With8Gives16000", "8 kbit/s", 32000, 1, 32000, 16000, 8},
    {"Mono2000FramesPadsTheLastFrame", "192 kbit/s", 44100, 1, 2000, 44100, 192},
    {"Rate50000Gives48000", "128 kbit/s", 50000, 2, 5000, 48000, 128},
    {"EmptySubFormatIs96", "", 44100, 2, kFrame * 3, 44100, 96},
};

class Mp2Run : public testing::TestWithParam<Mp2Case> {};

TEST_P(Mp2Run, CallsTheLibraryAsConfigured) {
  const Mp2Case& c = GetParam();
  StandinLibraries libraries(Mp3Library::kNone, Mp2Library::kTooLame);
  ASSERT_TRUE(libraries.ok());
  const WriterRun run =
      RunWriter(c.subFormat, new ConstantSource(c.channels, c.inputRate, c.frames, 1000));
  ASSERT_EQ(run.result, kOk);
  EXPECT_FALSE(run.libraryLoadedAfterRun);

  ASSERT_FALSE(run.log.empty());
  ASSERT_EQ(CallNames(run.log)[0], "toolameInit");
  const Record record(Argument(run.log[0], "record"));
  // The record is 31 bytes and its first word holds its own size. The test checks bit rate,
  // channels and rate at offsets 8, 12 and 16, a byte at 25 that is 1 only for stereo, and zero in
  // bytes 20–24 and 26–30.
  ASSERT_EQ(record.size(), 31u);
  EXPECT_EQ(record.U32(0), 31u);
  EXPECT_EQ(record.U32(8), c.bitRate);
  EXPECT_EQ(record.U32(12), c.channels);
  EXPECT_EQ(record.U32(16), c.rate);
  EXPECT_EQ(record.U8(25), c.channels == 2 ? 1u : 0u);
  EXPECT_TRUE(record.ZeroOutside({{0, 20}, {25, 1}}));

  const bool resampled = c.rate != c.inputRate;
  if (resampled) {
    // Resampling may round at either end, so a window of ±2 frames is allowed. For example, 8000
    // frames at 8000 Hz become about 16000 at 16000 Hz.
    EXPECT_NEAR(run.framesWritten, static_cast<double>(c.frames) * c.rate / c.inputRate, 2.0);
  } else {
    EXPECT_EQ(run.framesWritten, c.frames);
  }
  // This is a rounding-up division: 2000 frames give (2000 + 1151) / 1152 = 2 encode calls, and
  // 3456 frames give exactly 3.
  const u32 frames = (run.framesWritten + kFrame - 1) / kFrame;
  std::vector<std::string> expectedCalls = {"toolameInit"};
  for (u32 i = 0; i < frames; ++i) expectedCalls.push_back("toolameEncodeFrame");
  expectedCalls.push_back("toolameClose");
  ASSERT_EQ(CallNames(run.log), expectedCalls);

  // Full frames of the constant input, and a last one padded with silence;
  // the second buffer stays silent for one channel. Values pass unscaled.
  if (!resampled) {
    for (u32 i = 0; i < frames; ++i) {
      const std::string& line = run.log[1 + i];
      // Every frame but the last stores 1152 samples, and the last stores the remainder. With 2000
      // mono frames, frame 1 stores 2000 − 1152 = 848 samples and reports 304 zeros.
      const u32 stored = i + 1 < frames ? kFrame : c.frames - i * kFrame;
      EXPECT_EQ(Argument(line, "leftNonZero"), std::to_string(stored)) << line;
      EXPECT_EQ(Argument(line, "leftZeros"), std::to_string(kFrame - stored)) << line;
      EXPECT_EQ(Argument(line, "rightNonZero"), std::to_string(c.channels == 2 ? stored : 0))
          << line;
      EXPECT_EQ(Argument(line, "left"), "0.2500") << line;
      if (c.channels == 2) {
        EXPECT_EQ(Argument(line, "right"), "-0.5000") << line;
      }
    }
  }

  // The library wrote through the handle it was given, into the output file.
  EXPECT_EQ(run.file, Repeat("FRAM", frames) + "CLOS");
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp2Run, testing::ValuesIn(kRunCases), CaseName<Mp2Case>);

struct Mp2FailureCase {
  const char* name;
  Mp2Library library;
  const char* failingCall;
  const char* subFormat;
  u32 channels;
  u32 sourceFailsAfter;
  // Expected.
  ResultCode result;
  std::vector<std::string> calls;
  std::string file;
};

void PrintTo(const Mp2FailureCase& c, std::ostream* out) {
  *out << c.name;
}

// A missing library yields kMissingComponent, and a library lacking its close entry yields
// kUnknownError; neither calls anything. A sub-format not in the MP2 list, such as 40 kbit/s, and
// three channels are both rejected before toolameInit. Five thousand mono frames make five frames
// before the close.
const Mp2FailureCase kFailureCases[] = {
    {"NoLibrary", Mp2Library::kNone, "", "128 kbit/s", 2, 0xFFFFFFFF, kMissingComponent, {}, ""},
    {"MissingClose",
     Mp2Library::kTooLameNoClose,
     "",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnknownError,
     {},
     ""},
    {"InitFails",
     Mp2Library::kTooLame,
     "toolameInit",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnknownError,
     {"toolameInit"},
     ""},
    {"FortyIsNotListed",
     Mp2Library::kTooLame,
     "",
     "40 kbit/s",
     2,
     0xFFFFFFFF,
     kUnsupportedDataFormat,
     {},
     ""},
    {"ThreeChannels",
     Mp2Library::kTooLame,
     "",
     "128 kbit/s",
     3,
     0xFFFFFFFF,
     kUnsupportedChannelFormat,
     {},
     ""},
    // 2000 frames arrive before the source fails: one full frame, and the 848
    // left are padded and encoded at the finish.
    {"SourceFailsMidway",
     Mp2Library::kTooLame,
     "",
     "128 kbit/s",
     1,
     2500,
     kCantReadFile,
     {"toolameInit", "toolameEncodeFrame", "toolameEncodeFrame", "toolameClose"},
     "FRAMFRAMCLOS"},
    // The library writes the file itself; a frame or a close it could not
    // write is a failed write, and the transfer stops at the first one.
    {"FrameNotWritten",
     Mp2Library::kTooLame,
     "toolameEncodeFrame",
     "128 kbit/s",
     1,
     0xFFFFFFFF,
     kCantWriteFile,
     {"toolameInit", "toolameEncodeFrame", "toolameClose"},
     "CLOS"},
    {"CloseNotWritten",
     Mp2Library::kTooLame,
     "toolameClose",
     "128 kbit/s",
     1,
     0xFFFFFFFF,
     kCantWriteFile,
     {"toolameInit", "toolameEncodeFrame", "toolameEncodeFrame", "toolameEncodeFrame",
      "toolameEncodeFrame", "toolameEncodeFrame", "toolameClose"},
     "FRAMFRAMFRAMFRAMFRAMCLOS"},
};

class Mp2Failure : public testing::TestWithParam<Mp2FailureCase> {};

TEST_P(Mp2Failure, ReportsAndCleansUp) {
  const Mp2FailureCase& c = GetParam();
  StandinLibraries libraries(Mp3Library::kNone, c.library);
  ASSERT_TRUE(libraries.ok());
  SetStandinFailure(c.failingCall);
  // Blocks are 1000 frames. With failAfter 2500, the blocks ending at 1000 and 2000 are delivered,
  // and the one that would reach 3000 fails, so 2000 frames reach the writer.
  auto* source = new ConstantSource(c.channels, 44100, 5000, 1000);
  source->failAfter = c.sourceFailsAfter;
  const WriterRun run = RunWriter(c.subFormat, source);
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(CallNames(run.log), c.calls);
  EXPECT_EQ(run.file, c.file);
  // The output file exists even when nothing was encoded, which shows it is created before the
  // writer checks the library or the format.
  EXPECT_TRUE(FileExists(kOutput));
  EXPECT_FALSE(run.libraryLoadedAfterRun);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp2Failure, testing::ValuesIn(kFailureCases),
                         CaseName<Mp2FailureCase>);

TEST(TooLameEncoderSetup, ChoosesRateAndBitRateFromTheTables) {
  struct Case {
    u32 inputRate;
    SubFormat subFormat;
    u32 rate;
    i32 bitRate;
  };
  // Each case takes the second field of SubFormat as the requested number, and entries without one
  // rely on the rate's default. At 44100 Hz, 100 gives 112, 385 gives 384, and no number gives
  // 128; at 22050 Hz no number gives 64. 384 at 16000 Hz gives 160. 16 kbit/s at 48000 Hz, and 8
  // kbit/s at 1000 Hz, both move the rate to 16000.
  const Case cases[] = {
      {44100, {"100 kbit/s", 100}, 44100, 112}, {44100, {"385 kbit/s", 385}, 44100, 384},
      {44100, {"no number"}, 44100, 128},       {22050, {"no number"}, 22050, 64},
      {16000, {"384 kbit/s", 384}, 16000, 160}, {48000, {"16 kbit/s", 16}, 16000, 16},
      {24000, {"40 kbit/s", 40}, 24000, 40},    {1000, {"8 kbit/s", 8}, 16000, 8},
  };
  StandinLibraries libraries(Mp3Library::kNone, Mp2Library::kTooLame);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subFormat.name) + " at " + std::to_string(c.inputRate));
    TooLameEncoder encoder;
    ASSERT_EQ(encoder.Setup(c.inputRate, c.subFormat, 2), kOk);
    EXPECT_EQ(encoder.sampleRate, c.rate);
    EXPECT_EQ(encoder.bitRate, c.bitRate);
  }
  EXPECT_TRUE(StandinLog().empty());  // choosing calls nothing in the library
}

TEST(Mp2Writer, WriteWithoutAnOpenEncoderIsRefused) {
  FormatRegistry registry;
  RegisterMp2Writer(registry);
  ExpectWriteBeforeRunRefused(registry, kOutput);
}

}  // namespace
}  // namespace audio::test
