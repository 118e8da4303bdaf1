// The MP3 encoder library on its own: records of both forms go in through
// its BladeEnc interface, and ffprobe, ffmpeg and a walk over the frames show
// that the stream follows the record's mode, rate and bit-rate settings and
// carries the Xing/Info header that beWriteVBRHeader writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "encoders/BladeEncInterface.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

enum class Signal { kTones, kNoise };

struct LibraryCase {
  const char* name;
  const char* library;
  bool floatInput;
  Signal signal;
  u32 channels;
  BladeConfig config;
  // Expected.
  int rate;
  int mode;                // of every frame
  std::set<int> bitRates;  // empty: several, averaging `bitRate`
  int bitRate;             // kbit/s, ffprobe's
  const char* tag;
};

void PrintTo(const LibraryCase& c, std::ostream* out) {
  *out << c.name;
}

// Fills only the LAME form of the union; the average is given in bit/s while the other rates are
// in kbit/s, so the average case passes 96000 and expects ffprobe to report about 96 kbit/s.
BladeConfig LameRecord(u32 rate, i32 mode, u32 bitRate, u32 maxBitRate, u32 enableVbr,
                       i32 vbrQuality, u32 average, i32 method, u32 vbrHeader) {
  BladeConfig config;
  // Zeroing first leaves every field this function does not set at zero.
  std::memset(&config, 0, sizeof config);
  BladeLameConfig& lame = config.lame;
  lame.configKind = kBladeConfigLame;
  lame.structVersion = 1;
  lame.structSize = kBladeConfigSize;
  lame.sampleRate = rate;
  lame.mode = mode;
  lame.bitRate = bitRate;
  lame.maxBitRate = maxBitRate;
  lame.preset = kBladePresetHigh;
  // Rates of 32000 and up take MPEG-1, lower ones MPEG-2; the test later expects 1152 samples per
  // channel per chunk for the first and 576 for the second.
  lame.mpegVersion = rate >= 32000 ? kBladeMpeg1 : kBladeMpeg2;
  lame.writeVbrHeader = vbrHeader;
  lame.enableVbr = enableVbr;
  lame.vbrQuality = vbrQuality;
  lame.averageBitRate = average;
  lame.vbrMethod = method;
  lame.disableReservoir = 1;
  return config;
}

// Fills only the classic form of the union, which has just a rate, mode and bit rate.
BladeConfig ClassicRecord(u32 rate, u8 mode, u16 bitRate) {
  BladeConfig config;
  std::memset(&config, 0, sizeof config);
  config.classic.configKind = kBladeConfigClassic;
  config.classic.sampleRate = rate;
  config.classic.mode = mode;
  config.classic.bitRate = bitRate;
  return config;
}

// The expected modes follow the MPEG frame-header values the records ask for: 1 for joint stereo,
// 3 for mono and 0 for plain stereo.
const LibraryCase kCases[] = {
    {"ConstantJointStereo44100At128",
     "LAME_ENC.DLL",
     true,
     Signal::kTones,
     2,
     LameRecord(44100, kBladeModeJointStereo, 128, 128, 0, 0, 0, 0, 1),
     44100,
     1,
     {128},
     128,
     "Info"},
    {"AverageMono22050At96",
     "LAME_ENC.DLL",
     true,
     Signal::kNoise,
     1,
     LameRecord(22050, kBladeModeMono, 8, 160, 1, 0, 96000, kBladeVbrAbr, 1),
     22050,
     3,
     {},
     96,
     "Xing"},
    {"VariableQuality2Stereo48000",
     "LAME_ENC.DLL",
     true,
     Signal::kNoise,
     2,
     LameRecord(48000, kBladeModeJointStereo, 32, 320, 1, 2, 0, kBladeVbrDefault, 1),
     48000,
     1,
     {},
     0,
     "Xing"},
    {"ConstantMono32000WithoutHeader",
     "LAME_ENC.DLL",
     true,
     Signal::kTones,
     1,
     LameRecord(32000, kBladeModeMono, 64, 64, 0, 0, 0, 0, 0),
     32000,
     3,
     {64},
     64,
     ""},
    {"ConstantMono8000At8From16Bit",
     "LAME_ENC.DLL",
     false,
     Signal::kTones,
     1,
     LameRecord(8000, kBladeModeMono, 8, 8, 0, 0, 0, 0, 1),
     8000,
     3,
     {8},
     8,
     ""},
    {"ClassicStereo44100At128From16Bit",
     "BLADEENC.DLL",
     false,
     Signal::kTones,
     2,
     ClassicRecord(44100, kBladeModeStereo, 128),
     44100,
     0,
     {128},
     128,
     ""},
    {"ClassicMono32000At64",
     "BLADEENC.DLL",
     true,
     Signal::kTones,
     1,
     ClassicRecord(32000, kBladeModeMono, 64),
     32000,
     3,
     {64},
     64,
     ""},
};

constexpr double kToneHz[] = {1000.0, 1500.0};
constexpr double kToneAmplitude[] = {0.5, 0.3};

// Empty fixture; each case comes in through GetParam.
class Mp3EncoderLibrary : public testing::TestWithParam<LibraryCase> {};

TEST_P(Mp3EncoderLibrary, StreamFollowsTheRecord) {
  const LibraryCase& c = GetParam();
  platform::ScopedModule library(platform::LoadModule(c.library));
  ASSERT_TRUE(library);
  auto find = [&](const char* name) { return platform::FindSymbol(library.Get(), name); };
  const auto init = reinterpret_cast<BeInitStreamFunction>(find("beInitStream"));
  const auto encode = reinterpret_cast<BeEncodeChunkFunction>(find("beEncodeChunk"));
  const auto encodeFloat =
      reinterpret_cast<BeEncodeChunkFloatS16NIFunction>(find("beEncodeChunkFloatS16NI"));
  const auto deinit = reinterpret_cast<BeDeinitStreamFunction>(find("beDeinitStream"));
  const auto close = reinterpret_cast<BeCloseStreamFunction>(find("beCloseStream"));
  const auto writeHeader = reinterpret_cast<BeWriteVBRHeaderFunction>(find("beWriteVBRHeader"));
  // beVersion and beFlushNoGap are never called, but the library must still export them.
  ASSERT_TRUE(init && encode && encodeFloat && deinit && close && writeHeader &&
              find("beVersion") && find("beFlushNoGap"));

  BladeConfig config = c.config;
  u32 samples = 0, outputSize = 0;
  BladeStream stream = 0;
  ASSERT_EQ(init(&config, &samples, &outputSize, &stream), kBladeOk);
  // beInitStream reports samples across all channels, so dividing gives frames per chunk; a stereo
  // 44100 Hz stream gives 2304 / 2 = 1152.
  const u32 chunk = samples / c.channels;
  EXPECT_EQ(chunk, c.rate >= 32000 ? 1152u : 576u);

  const std::string path = ScratchPath(std::string("library-") + c.name + ".mp3");
  platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  ASSERT_NE(file, platform::kInvalidFile);
  std::vector<u8> output(outputSize);
  // A chunk that produced no bytes writes nothing to the file.
  auto append = [&](u32 bytes) {
    u32 written = 0;
    ASSERT_LE(bytes, outputSize);
    ASSERT_TRUE(bytes == 0 || platform::FileWrite(file, output.data(), bytes, &written));
  };

  // Two seconds in chunks, the last one partial.
  const u32 frames = static_cast<u32>(2 * c.rate);
  // A linear congruential generator seeded at 1, so each run encodes the same noise.
  u32 seed = 1;
  std::vector<float> planes[2] = {std::vector<float>(chunk), std::vector<float>(chunk)};
  std::vector<i16> interleaved(size_t{chunk} * c.channels);
  // Two seconds at 44100 Hz is 88200 frames, which makes 76 full chunks of 1152 and a last one of
  // 648.
  for (u32 start = 0; start < frames; start += chunk) {
    const u32 count = std::min(chunk, frames - start);
    for (u32 i = 0; i < count; ++i) {
      for (u32 ch = 0; ch < c.channels; ++ch) {
        double x;
        if (c.signal == Signal::kTones) {
          x = kToneAmplitude[ch] * std::sin(2 * kPi * kToneHz[ch] * (start + i) / c.rate);
        } else {
          seed = seed * 1103515245u + 12345u;
          // Bits 16 to 30 give 0 to 32767; subtracting 16384 and dividing by 65536 keeps the noise
          // within about ±0.25.
          x = (static_cast<int>(seed >> 16 & 0x7FFF) - 16384) / 65536.0;
        }
        // The float entry point takes samples at 16-bit scale, not in ±1, so both inputs carry the
        // same signal.
        planes[ch][i] = static_cast<float>(x * 32768.0);
        interleaved[size_t{i} * c.channels + ch] = static_cast<i16>(std::lround(x * 32767.0));
      }
    }
    u32 bytes = 0;
    if (c.floatInput) {
      // A mono stream passes its one plane as both left and right.
      const float* right = c.channels == 2 ? planes[1].data() : planes[0].data();
      ASSERT_EQ(encodeFloat(stream, count, planes[0].data(), right, output.data(), &bytes),
                kBladeOk);
    } else {
      // The 16-bit entry point counts interleaved samples, so a chunk of 576 stereo frames passes
      // 1152.
      ASSERT_EQ(encode(stream, count * c.channels, interleaved.data(), output.data(), &bytes),
                kBladeOk);
    }
    append(bytes);
  }
  u32 bytes = 0;
  // beDeinitStream flushes the encoder's remaining frames into the same buffer, and they are
  // appended like any chunk.
  ASSERT_EQ(deinit(stream, output.data(), &bytes), kBladeOk);
  append(bytes);
  EXPECT_EQ(close(stream), kBladeOk);
  // The file is closed before beWriteVBRHeader opens it by path, so every frame is already on
  // disk.
  ASSERT_TRUE(platform::FileClose(file));
  // Nothing to write without a header frame; the caller ignores the result.
  EXPECT_EQ(writeHeader(path.c_str()) == kBladeOk, *c.tag != '\0');

  const auto facts = Probe(path);
  EXPECT_EQ(facts.at("codec_name"), "mp3");
  EXPECT_EQ(facts.at("sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(facts.at("channels"), std::to_string(c.channels));
  // A bit rate of 0 marks the quality-driven case, whose average ffprobe is not checked; otherwise
  // a 10% margin applies, so 128 allows 115200 to 140800 bit/s.
  if (c.bitRate != 0) {
    EXPECT_NEAR(std::stod(facts.at("bit_rate")), c.bitRate * 1000, c.bitRate * 100);
  }

  const Mp3FrameScan scan = ScanMp3Frames(ReadWholeFile(path));
  EXPECT_TRUE(scan.startsWithFrame);
  EXPECT_TRUE(scan.coversFile);
  EXPECT_EQ(scan.tag, c.tag);
  EXPECT_EQ(scan.rates, std::set<int>{c.rate});
  EXPECT_EQ(scan.modes, std::set<int>{c.mode});
  // An empty set means the stream must use more than one frame bit rate.
  if (c.bitRates.empty()) {
    EXPECT_GT(scan.bitRates.size(), 1u);
  } else {
    EXPECT_EQ(scan.bitRates, c.bitRates);
  }

  // Only the tone signals have a known sine to fit after decoding; noise cases stop at the frame
  // checks.
  if (c.signal == Signal::kTones) {
    const auto decoded = DecodeWithFfmpeg(path, static_cast<int>(c.channels));
    for (u32 ch = 0; ch < c.channels; ++ch) {
      const SineFit fit = FitSine(decoded[ch], c.rate, kToneHz[ch]);
      EXPECT_NEAR(fit.amplitude, kToneAmplitude[ch], 0.1 * kToneAmplitude[ch]);
      // The 8 kbit/s case only has to reach 15 dB; 64 kbit/s and up must reach 30 dB.
      EXPECT_GT(fit.snrDb, c.bitRate >= 64 ? 30.0 : 15.0);
      std::printf("%s channel %u: sine SNR %.1f dB, amplitude %.4f\n", c.name, ch, fit.snrDb,
                  fit.amplitude);
    }
  }
}

// Uses the case name as the test name suffix, so each name must stay unique and valid as a test
// name.
std::string CaseName(const testing::TestParamInfo<LibraryCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp3EncoderLibrary, testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace audio::test
