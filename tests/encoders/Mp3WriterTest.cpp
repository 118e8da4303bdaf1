// The MP3 writer against recording stand-ins of the encoder library: the
// choice of library, rate and bit rate, the configuration record, the chunks
// and the finishing calls, checked from the stand-in's log.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "EncoderFixtures.h"
#include "core/FileWriterSink.h"
#include "core/FormatRegistry.h"
#include "encoders/BladeEncoder.h"
#include "encoders/Mp2Format.h"
#include "encoders/Mp3Format.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

constexpr const char* kOutput = "writer-test.mp3";

// Matches by pointer identity and returns the lowest matching index, or −1 when the descriptor is
// absent.
int IndexOf(const FormatRegistry& registry, const FileFormatDesc* desc) {
  for (int i = 0; i < registry.count(); ++i) {
    if (registry.GetEntry(i) == desc) return i;
  }
  return -1;
}

// Creates the output through the registry, as a conversion does, and runs the
// writer on `source`, which the chain then owns.
WriterRun RunWriter(const FileFormatDesc& desc, const char* subFormat, Source* source,
                    const char* output = kOutput) {
  FormatRegistry registry;
  RegisterMp2Writer(registry);
  RegisterMp3Writers(registry);
  // The case's descriptor is registered after the standard writers; IndexOf then finds its first
  // entry, so a descriptor already present is found where it was first registered.
  registry.RegisterFormat(&desc);
  return RunRegisteredWriter(registry, IndexOf(registry, &desc), subFormat, source, output,
                             {BladeEncoder::kLameLibraryName, BladeEncoder::kBladeLibraryName});
}

// Returns empty when the slice would run past the end, so a short file fails the comparison
// instead of reading a truncated slice or throwing from substr.
std::string Text(const std::string& file, size_t offset, size_t size) {
  return offset + size <= file.size() ? file.substr(offset, size) : std::string();
}

u32 SamplesPerChannel(const std::string& line, u32 channels) {
  const u32 samples = static_cast<u32>(std::stoul(Argument(line, "samples")));
  // The trailing space keeps the float call name from matching. beEncodeChunk logs its count over
  // the interleaved channels, so a stereo chunk logging 2304 gives 1152 per channel; the float
  // call's count is already per channel.
  return line.rfind("beEncodeChunk ", 0) == 0 ? samples / channels : samples;
}

// A writer variant beyond the three registered ones selects a variable bit
// rate.
const FileFormatDesc kVariant7Format =
    kMp3VariableBitRateFormat.WithDescription("MPEG Audio layer III - test variant 7")
        .WithWriterVariant(static_cast<WriterVariant>(7));

// One case of a complete run. The record's expected fields are those of the
// LAME form, or of the classic form when `classic` is set.
struct Mp3Case {
  const char* name;
  Mp3Library library;
  const FileFormatDesc* desc;
  const char* subFormat;
  u32 inputRate;
  u32 channels;
  u32 frames;
  // Expected.
  u32 rate;
  u32 bitRate;
  u32 maxBitRate;
  u32 mpegVersion;
  u32 enableVbr;
  u32 vbrQuality;
  u32 averageBitRate;
  u32 vbrMethod;
  bool classic;
  bool vbrHeader;
  bool floatInput;
};

void PrintTo(const Mp3Case& c, std::ostream* out) {
  *out << c.name;
}

// Here, 22050 Hz at 320 gives 160 and MPEG version 0. 44100 Hz at 8 kbit/s moves the rate to 8000.
// Blade-only runs get the classic record: quality level 3 at 16000 Hz gives 32000 Hz and 128,
// average is forced to constant, and 8 is raised to 32. 50000 Hz gives 48000.
const Mp3Case kRunCases[] = {
    {"Rate22050With320GivesMpeg2At160", Mp3Library::kLame, &kMp3ConstantBitRateFormat, "320 kbit/s",
     22050, 1, 10000, 22050, 160, 160, 0, 0, 0, 0, 0, false, true, true},
    {"Rate44100With8ResamplesTo8000", Mp3Library::kLame, &kMp3ConstantBitRateFormat, "8 kbit/s",
     44100, 2, 44100, 8000, 8, 8, 0, 0, 0, 0, 0, false, true, true},
    {"BladeOnlyRate16000QualityLevelGives32000At128", Mp3Library::kBladeOnly,
     &kMp3VariableBitRateFormat, "Quality level 3", 16000, 1, 16000, 32000, 128, 0, 0, 0, 0, 0, 0,
     true, true, true},
    {"BladeOnlyAverageIsForcedConstant", Mp3Library::kBladeOnly, &kMp3AverageBitRateFormat,
     "256 kbit/s", 44100, 2, 5000, 44100, 256, 0, 0, 0, 0, 0, 0, true, true, true},
    {"BladeOnlyRoundsUpTo32", Mp3Library::kBladeOnly, &kMp3ConstantBitRateFormat, "8 kbit/s", 48000,
     2, 5000, 48000, 32, 0, 0, 0, 0, 0, 0, true, true, true},
    {"Rate50000UsesHighest48000", Mp3Library::kLame, &kMp3ConstantBitRateFormat, "128 kbit/s",
     50000, 2, 20000, 48000, 128, 128, 1, 0, 0, 0, 0, false, true, true},
    {"Mono1000FramesIsOnePartialChunk", Mp3Library::kLame, &kMp3ConstantBitRateFormat, "128 kbit/s",
     44100, 1, 1000, 44100, 128, 128, 1, 0, 0, 0, 0, false, true, true},
    {"Average128Below32000", Mp3Library::kLame, &kMp3AverageBitRateFormat, "128 kbit/s", 22050, 2,
     5000, 22050, 8, 160, 0, 1, 0, 128000, 4, false, true, true},
    {"Average128At44100", Mp3Library::kLame, &kMp3AverageBitRateFormat, "128 kbit/s", 44100, 1,
     5000, 44100, 32, 320, 1, 1, 0, 128000, 4, false, true, true},
    {"VariableQuality0", Mp3Library::kLame, &kMp3VariableBitRateFormat, "Quality level 0 (highest)",
     44100, 2, 5000, 44100, 32, 320, 1, 1, 0, 0, 0, false, true, true},
    {"VariableDefaultIsQuality4", Mp3Library::kLame, &kMp3VariableBitRateFormat, "", 11025, 1, 5000,
     11025, 8, 160, 0, 1, 4, 0, 0, false, true, true},
    {"WriterVariant7IsVariable", Mp3Library::kLame, &kVariant7Format, "Quality level 6", 48000, 2,
     5000, 48000, 32, 320, 1, 1, 6, 0, 0, false, true, true},
    {"NoVbrHeaderEntryPoint", Mp3Library::kLameNoVbrHeader, &kMp3ConstantBitRateFormat, "64 kbit/s",
     32000, 1, 5000, 32000, 64, 64, 1, 0, 0, 0, 0, false, false, true},
    {"NoFloatEntryPointFeedsInterleaved16Bit", Mp3Library::kLameNoFloat, &kMp3ConstantBitRateFormat,
     "96 kbit/s", 44100, 2, 3000, 44100, 96, 96, 1, 0, 0, 0, 0, false, true, false},
};

class Mp3Run : public testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Run, CallsTheLibraryAsConfigured) {
  const Mp3Case& c = GetParam();
  StandinLibraries libraries(c.library, Mp2Library::kNone);
  ASSERT_TRUE(libraries.ok());
  // The source delivers blocks of 2000 frames, which are not multiples of 1152 or 576, so chunks
  // straddle blocks.
  auto* source = new ConstantSource(c.channels, c.inputRate, c.frames, 2000);
  const WriterRun run = RunWriter(*c.desc, c.subFormat, source);
  ASSERT_EQ(run.result, kOk);
  EXPECT_FALSE(run.libraryLoadedAfterRun);

  // The record.
  ASSERT_FALSE(run.log.empty());
  ASSERT_EQ(CallNames(run.log)[0], "beInitStream");
  const Record record(Argument(run.log[0], "record"));
  // Both record forms are 331 bytes long.
  ASSERT_EQ(record.size(), 331u);
  const u32 mono = c.channels == 1;
  if (c.classic) {
    // In the classic form the first word is 0. The rate sits at offset 4, a byte at 8 is 3 for
    // mono and 0 otherwise, and a 16-bit bit rate sits at 9. Every other byte must be zero.
    EXPECT_EQ(record.U32(0), 0u);
    EXPECT_EQ(record.U32(4), c.rate);
    EXPECT_EQ(record.U8(8), mono ? 3u : 0u);
    EXPECT_EQ(record.U16(9), c.bitRate);
    EXPECT_TRUE(record.ZeroOutside({{4, 4}, {8, 1}, {9, 2}}));
  } else {
    // In the LAME form the first word is 256, and the word at offset 8 repeats the record size of
    // 331. ZeroOutside requires bytes 40–63 and 88–330 to be zero.
    EXPECT_EQ(record.U32(0), 256u);
    EXPECT_EQ(record.U32(4), 1u);
    EXPECT_EQ(record.U32(8), 331u);
    EXPECT_EQ(record.U32(12), c.rate);
    EXPECT_EQ(record.U32(16), 0u);
    EXPECT_EQ(record.U32(20), mono ? 3u : 1u);
    EXPECT_EQ(record.U32(24), c.bitRate);
    EXPECT_EQ(record.U32(28), c.maxBitRate);
    EXPECT_EQ(record.U32(32), 2u);
    EXPECT_EQ(record.U32(36), c.mpegVersion);
    EXPECT_EQ(record.U32(64), c.vbrHeader ? 1u : 0u);
    EXPECT_EQ(record.U32(68), c.enableVbr);
    EXPECT_EQ(record.U32(72), c.vbrQuality);
    EXPECT_EQ(record.U32(76), c.averageBitRate);
    EXPECT_EQ(record.U32(80), c.vbrMethod);
    EXPECT_EQ(record.U32(84), 1u);
    EXPECT_TRUE(record.ZeroOutside({{0, 40}, {64, 24}}));
  }

  // The chunks: full ones of one frame of the encoder, the last one partial,
  // together exactly the frames that reached the writer.
  const bool resampled = c.rate != c.inputRate;
  if (resampled) {
    EXPECT_NEAR(run.framesWritten, static_cast<double>(c.frames) * c.rate / c.inputRate, 2.0);
  } else {
    EXPECT_EQ(run.framesWritten, c.frames);
  }
  // The chunk size depends on the encoder's rate, not the input's. 22050 Hz uses 576, so 10000
  // frames need (10000 + 575) / 576 = 18 chunks, while 44100 Hz uses 1152.
  const u32 chunk = c.rate >= 32000 ? 1152 : 576;
  const std::string encodeCall = c.floatInput ? "beEncodeChunkFloatS16NI" : "beEncodeChunk";
  std::vector<std::string> expectedCalls = {"beInitStream"};
  const u32 chunks = (run.framesWritten + chunk - 1) / chunk;
  for (u32 i = 0; i < chunks; ++i) expectedCalls.push_back(encodeCall);
  // Finishing runs deinit, then close, and the VBR header call comes last, and only when the
  // library exports it.
  expectedCalls.insert(expectedCalls.end(), {"beDeinitStream", "beCloseStream"});
  if (c.vbrHeader) expectedCalls.push_back("beWriteVBRHeader");
  ASSERT_EQ(CallNames(run.log), expectedCalls);

  u32 total = 0;
  for (u32 i = 0; i < chunks; ++i) {
    const std::string& line = run.log[1 + i];
    const u32 samples = SamplesPerChannel(line, c.channels);
    // Every chunk but the last must be full; the last carries whatever is left.
    if (i + 1 < chunks) {
      EXPECT_EQ(samples, chunk) << line;
    }
    total += samples;
    if (c.floatInput) {
      // `same` is 1 only for mono, where the right channel logs the left's value.
      EXPECT_EQ(Argument(line, "same"), mono ? "1" : "0") << line;
    }
  }
  EXPECT_EQ(total, run.framesWritten);

  // Samples reach the library scaled to the 16-bit range (0.25 and -0.5).
  if (!resampled) {
    const std::string& first = run.log[1];
    if (c.floatInput) {
      // The float path delivers 0.25 × 32768 = 8192 and −0.5 × 32768 = −16384. The 16-bit path is
      // allowed to be off by 1 from 8191 and −16384.
      EXPECT_EQ(Argument(first, "left"), "8192.000");
      EXPECT_EQ(Argument(first, "right"), mono ? "8192.000" : "-16384.000");
    } else {
      EXPECT_NEAR(std::stoi(Argument(first, "first")), 8191, 1);
      EXPECT_NEAR(std::stoi(Argument(first, "second")), -16384, 1);
    }
  }

  // The file holds exactly what the library returned, in order.
  ASSERT_EQ(run.file.size(), 8u * chunks + 4u);
  for (u32 i = 0; i < chunks; ++i) {
    EXPECT_EQ(Text(run.file, 8 * i, 4), "CHNK");
    u32 samples = 0;
    std::memcpy(&samples, run.file.data() + 8 * i + 4, 4);
    EXPECT_EQ(samples, std::stoul(Argument(run.log[1 + i], "samples")));
  }
  EXPECT_EQ(Text(run.file, 8 * chunks, 4), "DEIN");

  // The header call comes after the file is complete and closed.
  if (c.vbrHeader) {
    // The header call receives the output path, sees the file at its final size, and sees it with
    // `open` equal to 0, meaning no handle is still held when it runs.
    const std::string& header = run.log.back();
    EXPECT_EQ(Argument(header, "path"), kOutput);
    EXPECT_EQ(Argument(header, "size"), std::to_string(run.file.size()));
    EXPECT_EQ(Argument(header, "open"), "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp3Run, testing::ValuesIn(kRunCases), CaseName<Mp3Case>);

// Runs that fail, and what they leave behind.
struct Mp3FailureCase {
  const char* name;
  Mp3Library library;
  const char* failingCall;
  const char* subFormat;
  u32 channels;
  u32 sourceFailsAfter;
  // Expected.
  ResultCode result;
  std::vector<std::string> calls;
  bool emptyFile;
};

void PrintTo(const Mp3FailureCase& c, std::ostream* out) {
  *out << c.name;
}

// A missing library and a missing beVersion stop before any call, as do a bit rate missing from
// the constant list and three channels; each leaves an empty file. A refused beInitStream gives
// kUnsupportedDataFormat and skips deinit, close and the header. Any failure after init still runs
// deinit, close and the header call.
const Mp3FailureCase kFailureCases[] = {
    {"NoLibrary", Mp3Library::kNone, "", "128 kbit/s", 2, 0xFFFFFFFF, kMissingComponent, {}, true},
    {"MissingBeVersion",
     Mp3Library::kLameNoVersion,
     "",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnknownError,
     {},
     true},
    {"SubFormatNotListed",
     Mp3Library::kLame,
     "",
     "100 kbit/s",
     2,
     0xFFFFFFFF,
     kUnsupportedDataFormat,
     {},
     true},
    {"ThreeChannels",
     Mp3Library::kLame,
     "",
     "128 kbit/s",
     3,
     0xFFFFFFFF,
     kUnsupportedChannelFormat,
     {},
     true},
    {"InitRefused",
     Mp3Library::kLame,
     "beInitStream",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnsupportedDataFormat,
     {"beInitStream"},
     true},
    {"EncodeFails",
     Mp3Library::kLame,
     "beEncodeChunkFloatS16NI",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnknownError,
     {"beInitStream", "beEncodeChunkFloatS16NI", "beDeinitStream", "beCloseStream",
      "beWriteVBRHeader"},
     false},
    {"Encode16BitFails",
     Mp3Library::kLameNoFloat,
     "beEncodeChunk",
     "128 kbit/s",
     2,
     0xFFFFFFFF,
     kUnknownError,
     {"beInitStream", "beEncodeChunk", "beDeinitStream", "beCloseStream", "beWriteVBRHeader"},
     false},
    {"DeinitFails",
     Mp3Library::kLame,
     "beDeinitStream",
     "128 kbit/s",
     1,
     0xFFFFFFFF,
     kUnknownError,
     {"beInitStream", "beEncodeChunkFloatS16NI", "beEncodeChunkFloatS16NI", "beDeinitStream",
      "beCloseStream", "beWriteVBRHeader"},
     false},
    // 4000 frames arrive, 3 chunks are encoded, the 544 left are encoded at
    // the finish; the source's failure wins over the finishing result.
    {"SourceFailsMidway",
     Mp3Library::kLame,
     "",
     "128 kbit/s",
     1,
     5000,
     kCantReadFile,
     {"beInitStream", "beEncodeChunkFloatS16NI", "beEncodeChunkFloatS16NI",
      "beEncodeChunkFloatS16NI", "beEncodeChunkFloatS16NI", "beDeinitStream", "beCloseStream",
      "beWriteVBRHeader"},
     false},
    // The library could not put the header into the finished file: the file
    // is damaged although every chunk was written.
    {"VbrHeaderNotWritten",
     Mp3Library::kLame,
     "beWriteVBRHeader",
     "128 kbit/s",
     1,
     0xFFFFFFFF,
     kCantWriteFile,
     {"beInitStream", "beEncodeChunkFloatS16NI", "beEncodeChunkFloatS16NI", "beDeinitStream",
      "beCloseStream", "beWriteVBRHeader"},
     false},
    // A stream without a header to write is complete as it is.
    {"NoVbrHeaderToWrite",
     Mp3Library::kLame,
     "beWriteVBRHeader:none",
     "128 kbit/s",
     1,
     0xFFFFFFFF,
     kOk,
     {"beInitStream", "beEncodeChunkFloatS16NI", "beEncodeChunkFloatS16NI", "beDeinitStream",
      "beCloseStream", "beWriteVBRHeader"},
     false},
};

class Mp3Failure : public testing::TestWithParam<Mp3FailureCase> {};

TEST_P(Mp3Failure, ReportsAndCleansUp) {
  const Mp3FailureCase& c = GetParam();
  StandinLibraries libraries(c.library, Mp2Library::kNone);
  ASSERT_TRUE(libraries.ok());
  SetStandinFailure(c.failingCall);
  // A source that fails needs more frames than failAfter. With blocks of 2000 and failAfter 5000,
  // 4000 frames arrive; at 44100 Hz that is 3 chunks of 1152 and 544 left over. Otherwise 2000
  // frames arrive in one block.
  const bool sourceFails = c.sourceFailsAfter != 0xFFFFFFFF;
  auto* source = new ConstantSource(c.channels, 44100, sourceFails ? 10000 : 2000, 2000);
  source->failAfter = c.sourceFailsAfter;
  // Every failure case uses the constant bit rate writer.
  const WriterRun run = RunWriter(kMp3ConstantBitRateFormat, c.subFormat, source);
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(CallNames(run.log), c.calls);
  // Only runs that reached an encode call leave bytes in the file.
  EXPECT_EQ(run.file.empty(), c.emptyFile);
  EXPECT_TRUE(FileExists(kOutput));
  EXPECT_FALSE(run.libraryLoadedAfterRun);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp3Failure, testing::ValuesIn(kFailureCases),
                         CaseName<Mp3FailureCase>);

// The rules that choose the encoder's rate and bit rate, on their own.
struct SetupCase {
  Mp3Library library;
  u32 inputRate;
  SubFormat subFormat;
  // `mode` is passed to Setup as its fourth argument, and `encoderMode` is the mode Setup leaves
  // on the encoder.
  u32 mode;
  // Expected.
  u32 rate;
  i32 bitRate;
  u32 encoderMode;
};

TEST(BladeEncoderSetup, ChoosesRateAndBitRateFromTheTables) {
  // With LAME, 100 gives 112 and 400 gives 320; no number gives 128 at 44100 Hz and 64 at 22050
  // Hz; 16 kbit/s at 32000 Hz, and 7000 Hz, move the rate to 8000. In mode 2 the quality level
  // becomes bitRate, with 5 when the name has none. Blade-only raises 8000 Hz to 32000 Hz and 32
  // kbit/s, turns a quality level into 128 in mode 0, and takes 96000 Hz and 500 down to 48000 and
  // 320.
  const SetupCase cases[] = {
      {Mp3Library::kLame, 44100, {"100 kbit/s", 100}, 0, 44100, 112, 0},
      {Mp3Library::kLame, 44100, {"400 kbit/s", 400}, 0, 44100, 320, 0},
      {Mp3Library::kLame, 44100, {"no number"}, 0, 44100, 128, 0},
      {Mp3Library::kLame, 22050, {"no number"}, 1, 22050, 64, 1},
      {Mp3Library::kLame, 11025, {"200 kbit/s", 200}, 0, 11025, 160, 0},
      {Mp3Library::kLame, 32000, {"16 kbit/s", 16}, 0, 8000, 16, 0},
      {Mp3Library::kLame, 7000, {"8 kbit/s", 8}, 0, 8000, 8, 0},
      {Mp3Library::kLame, 12000, {"24 kbit/s", 24}, 0, 12000, 24, 0},
      {Mp3Library::kLame, 44100, {"Quality level 7", 0, 7}, 2, 44100, 7, 2},
      {Mp3Library::kLame, 44100, {"no quality"}, 2, 44100, 5, 2},
      {Mp3Library::kBladeOnly, 8000, {"8 kbit/s", 8}, 0, 32000, 32, 0},
      {Mp3Library::kBladeOnly, 44100, {"Quality level 1", 0, 1}, 2, 44100, 128, 0},
      {Mp3Library::kBladeOnly, 96000, {"500 kbit/s", 500}, 1, 48000, 320, 0},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(std::string(c.subFormat.name) + " at " + std::to_string(c.inputRate));
    StandinLibraries libraries(c.library, Mp2Library::kNone);
    BladeEncoder encoder;
    ASSERT_EQ(encoder.Setup(c.inputRate, c.subFormat, 2, c.mode), kOk);
    EXPECT_EQ(encoder.sampleRate, c.rate);
    EXPECT_EQ(encoder.bitRate, c.bitRate);
    EXPECT_EQ(encoder.mode, c.encoderMode);
    EXPECT_EQ(encoder.libraryKind, c.library == Mp3Library::kLame ? 1u : 2u);
    encoder.Unload();
    EXPECT_TRUE(StandinLog().empty());  // choosing calls nothing in the library
  }
}

TEST(Mp3Writer, WriteOutsideRunIsRefused) {
  FormatRegistry registry;
  RegisterMp3Writers(registry);
  ExpectWriteBeforeRunRefused(registry, kOutput);
}

}  // namespace
}  // namespace audio::test
