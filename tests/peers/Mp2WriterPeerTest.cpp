// MP2 output through the command line tool's generic conversion and the real
// encoder library, read back by ffprobe and ffmpeg and by the library itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "core/Types.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

// One tone per channel: 1000 Hz at 0.5 and 1500 Hz at 0.3.
constexpr double kToneHz[] = {1000.0, 1500.0};
constexpr double kToneAmplitude[] = {0.5, 0.3};

double Tone(int channel, double t) {
  return kToneAmplitude[channel] * std::sin(2 * kPi * kToneHz[channel] * t);
}

void WriteToneWav(const std::string& path, int channels, int rate, double seconds) {
  const u32 frames = static_cast<u32>(seconds * rate);
  std::vector<i16> samples;
  for (u32 i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      samples.push_back(static_cast<i16>(std::lround(Tone(c, i / double(rate)) * 32767.0)));
    }
  }
  WriteWav(path, channels, rate, samples);
}

struct FrameScan {
  std::set<int> layers;
  std::set<int> bitRates;
  int frames = 0;
  bool coversFile = false;
};

// Walks MPEG-1 Layer II frames from the first byte of the file.
FrameScan ScanLayer2(const std::vector<u8>& file) {
  static const int kBitRates[] = {0,   32,  48,  56,  64,  80,  96, 112,
                                  128, 160, 192, 224, 256, 320, 384};
  static const int kLsfBitRates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  FrameScan scan;
  size_t at = 0;
  while (at + 4 <= file.size()) {
    const u8* h = &file[at];
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) break;
    const bool mpeg1 = (h[1] >> 3) & 1;
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int bitIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (layer != 2 || bitIndex == 0 || bitIndex == 15 || rateIndex == 3) break;
    const int kbps = mpeg1 ? kBitRates[bitIndex] : kLsfBitRates[bitIndex];
    const int rate = kRates[mpeg1 ? 1 : 0][rateIndex];
    scan.layers.insert(layer);
    scan.bitRates.insert(kbps);
    ++scan.frames;
    at += static_cast<size_t>(144000 * kbps / rate + ((h[2] >> 1) & 1));
  }
  scan.coversFile = at == file.size();
  return scan;
}

// The library's own decoding of a file: the command line tool converts it to
// 16-bit WAV at its own rate and channel count; empty when that fails or the
// channel count differs.
std::vector<std::vector<double>> DecodeOwn(const std::string& path, const std::string& name,
                                           int channels) {
  const std::string back = ScratchPath("mp2-" + name + "-back.wav");
  const int status = RunCommand(std::string(AUDIO_CLI_PATH) + " " + path + " " + back).status;
  if (status != 0 || Probe(back)["channels"] != std::to_string(channels)) return {};
  return DecodeWithFfmpeg(back, channels);
}

struct Mp2Case {
  const char* name;
  int channels;
  int inputRate;
  const char* formatOption;
  // Expected.
  int rate;
  int bitRate;
};

void PrintTo(const Mp2Case& c, std::ostream* out) {
  *out << c.name;
}

// The layer II bit rates of the MPEG-1 rates allow two channels no less than
// 64 kbit/s; the encoder library then takes the next rate it may use.
const Mp2Case kCases[] = {
    {"Stereo44100At192", 2, 44100, "--format \"192 kbit/s\"", 44100, 192},
    {"Mono8000DefaultIsResampledTo16000At96", 1, 8000, "", 16000, 96},
    {"Stereo32000At48BecomesAllowed64", 2, 32000, "--format \"48 kbit/s\"", 32000, 64},
};

class Mp2WriterPeer : public testing::TestWithParam<Mp2Case> {};

TEST_P(Mp2WriterPeer, GenericConversionWritesLayer2ThatDecodesToTheInput) {
  const Mp2Case& c = GetParam();
  const double seconds = 2.0;
  const std::string input = ScratchPath(std::string("mp2-") + c.name + ".wav");
  const std::string output = ScratchPath(std::string("mp2-") + c.name + ".mp2");
  WriteToneWav(input, c.channels, c.inputRate, seconds);
  const CommandResult run =
      RunCommand(std::string(AUDIO_CLI_PATH) + " " + input + " " + output + " " + c.formatOption);
  ASSERT_EQ(run.status, 0) << run.output;

  const auto facts = Probe(output);
  EXPECT_EQ(facts.at("codec_name"), "mp2");
  EXPECT_EQ(facts.at("sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(facts.at("channels"), std::to_string(c.channels));
  EXPECT_EQ(facts.at("bit_rate"), std::to_string(c.bitRate * 1000));

  // Layer II frames of one bit rate from the first byte to the last between
  // the ID3v2 tag in front (the title from the input's name) and the ID3v1
  // tag at the end.
  std::vector<u8> file = ReadWholeFile(output);
  ASSERT_GT(file.size(), 10u + 128u);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 3), "ID3");
  const size_t head =
      10 + ((size_t{file[6]} << 21) | (size_t{file[7]} << 14) | (size_t{file[8]} << 7) | file[9]);
  ASSERT_EQ(std::string(file.end() - 128, file.end() - 125), "TAG");
  file = std::vector<u8>(file.begin() + static_cast<long>(head), file.end() - 128);
  const FrameScan scan = ScanLayer2(file);
  EXPECT_EQ(scan.layers, std::set<int>{2});
  EXPECT_EQ(scan.bitRates, std::set<int>{c.bitRate});
  EXPECT_TRUE(scan.coversFile);
  EXPECT_NEAR(scan.frames, seconds * c.rate / 1152, 2);

  // Each channel decodes to its tone, at the encoder's rate, for as long as
  // the input lasted (plus the encoder's delay and the padded last frame).
  const auto decoded = DecodeWithFfmpeg(output, c.channels);
  const auto own = DecodeOwn(output, c.name, c.channels);
  for (const auto* planes : {&decoded, &own}) {
    const char* decoder = planes == &decoded ? "ffmpeg" : "own decoder";
    ASSERT_EQ(planes->size(), static_cast<size_t>(c.channels)) << decoder;
    for (int channel = 0; channel < c.channels; ++channel) {
      const std::vector<double>& samples = (*planes)[static_cast<size_t>(channel)];
      EXPECT_NEAR(samples.size(), seconds * c.rate, 3 * 1152) << decoder;
      const SineFit fit = FitSine(samples, c.rate, kToneHz[channel]);
      EXPECT_NEAR(fit.amplitude, kToneAmplitude[channel], 0.03) << decoder;
      EXPECT_GT(fit.snrDb, 30.0) << decoder;
      std::printf("%s, channel %d, %s: sine SNR %.1f dB, amplitude %.4f\n", c.name, channel,
                  decoder, fit.snrDb, fit.amplitude);
    }
  }
}

std::string CaseName(const testing::TestParamInfo<Mp2Case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Mp2WriterPeer, testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace audio::test
