// Files that are no MPEG audio under MPEG names, lame and twolame files with
// damage in the middle, and lame's free-format files, through
// audioMP32PCM16 and the command-line tool; lame --decode is the reference
// for free format (ffmpeg refuses those files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Audio.h"
#include "peers/MpegPeerFixtures.h"
#include "support/ScopedQuantizerMode.h"

namespace audio::test {
namespace {

constexpr int kInvalidFileCode = static_cast<int>(0x8004020Du);
constexpr int kUnsupportedFileFormatCode = static_cast<int>(0x8004020Au);

// The command-line tool's decoding to 16-bit PCM at the stream's own rate and
// channel count, rounded (no dither), so that two decodings compare exactly.
WavContents DecodeWithCli(const std::string& input, const std::string& output) {
  const CommandResult run = RunCommand(std::string(AUDIO_CLI_PATH) + " " + input + " " + output +
                                       " --format \"PCM 16-bit\" --quantizer 0");
  EXPECT_EQ(run.status, 0) << run.output;
  return ReadWav(output);
}

std::vector<double> Slice(const std::vector<double>& samples, size_t from, size_t count) {
  if (from >= samples.size()) return {};
  const size_t end = std::min(samples.size(), from + count);
  return std::vector<double>(samples.begin() + static_cast<long>(from),
                             samples.begin() + static_cast<long>(end));
}

TEST(MpegRobustnessTest, DataThatIsNoMpegAudioIsRefused) {
  struct Input {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Input> inputs;
  for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(20000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    inputs.push_back({"random" + std::to_string(seed), bytes});
  }
  // Raw 16-bit PCM: a loud sweep, noise and a quiet tone.
  const char* const pcm[][2] = {{"sweep", "synth 3 sine 100-5000 sine 3000-200"},
                                {"noise", "synth 3 whitenoise whitenoise gain -6"},
                                {"quiet", "synth 3 sine 440 sine 550 gain -50"}};
  for (const auto& p : pcm) {
    const std::string raw = ScratchPath(std::string("notmpeg-") + p[0] + ".raw");
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw " + raw + " " + p[1])
                  .status,
              0);
    inputs.push_back({std::string("pcm-") + p[0], ReadWholeFile(raw)});
    ASSERT_GT(inputs.back().bytes.size(), 100000u);
  }
  for (const Input& input : inputs) {
    for (const char* extension : {"mp3", "mp2", "mpg"}) {
      SCOPED_TRACE(input.name + "." + extension);
      const std::string path = ScratchPath("notmpeg-" + input.name + "." + extension);
      WriteWholeFile(path, input.bytes);
      const std::string out = ScratchPath("notmpeg-out.wav");
      const int result = audioMP32PCM16(path.c_str(), out.c_str());
      EXPECT_TRUE(result == kInvalidFileCode || result == kUnsupportedFileFormatCode)
          << std::hex << result;
    }
  }
}

struct DamageCase {
  const char* name;
  int rate;
  // Encodes in.wav into the output path that follows it.
  const char* encoder;
  const char* extension;
  int frameSamples;
  double at;    // where the damage starts, as a part of the file
  size_t size;  // bytes overwritten
};

class MpegDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MpegDamageTest, RandomBytesInTheMiddleCostOnlyTheDamagedFrames) {
  const DamageCase& c = GetParam();
  const std::string stem = std::string("damage-") + c.name;
  const std::string wav = ScratchPath(stem + "-in.wav");
  ASSERT_EQ(RunCommand("sox -n -r " + std::to_string(c.rate) + " -c 2 -b 16 " + wav +
                       " synth 12 sine 200-2000 sine 1500-300 gain -6")
                .status,
            0);
  const std::string clean = ScratchPath(stem + "." + c.extension);
  ASSERT_EQ(RunCommand(std::string(c.encoder) + " " + wav + " " + clean).status, 0) << c.encoder;

  std::vector<std::uint8_t> bytes = ReadWholeFile(clean);
  const size_t from = static_cast<size_t>(c.at * static_cast<double>(bytes.size()));
  const size_t to = from + c.size;
  ASSERT_LT(to, bytes.size());
  std::mt19937 rng(77);
  for (size_t i = from; i < to; ++i) bytes[i] = static_cast<std::uint8_t>(rng());
  const std::string damaged = ScratchPath(stem + "-damaged." + c.extension);
  WriteWholeFile(damaged, bytes);

  const WavContents a = DecodeWithCli(clean, ScratchPath(stem + "-clean.wav"));
  const WavContents b = DecodeWithCli(damaged, ScratchPath(stem + "-damaged.wav"));
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.channels, b.channels);
  const double lengthDifference = static_cast<double>(b.length()) - static_cast<double>(a.length());
  EXPECT_LE(std::abs(lengthDifference), c.frameSamples);

  // The samples that differ lie in the frames the damage took, and in a few
  // after it: those whose Layer III main data lay in the damage, and those
  // the filters need to settle.
  size_t first = a.length();
  size_t last = 0;
  for (size_t ch = 0; ch < static_cast<size_t>(a.channels); ++ch) {
    for (size_t i = 0; i < std::min(a.length(), b.length()); ++i) {
      if (a.samples[ch][i] == b.samples[ch][i]) continue;
      first = std::min(first, i);
      last = std::max(last, i);
    }
  }
  ASSERT_LT(first, last);
  const size_t frames = a.length() / static_cast<size_t>(c.frameSamples);
  const double meanFrameBytes = static_cast<double>(bytes.size()) / static_cast<double>(frames);
  const double spanFrames = static_cast<double>(last - first) / c.frameSamples + 1.0;
  EXPECT_LE(spanFrames, static_cast<double>(c.size) / meanFrameBytes + 6.0);

  // The second after the damage (its end, as a part of the stream, and a
  // quarter of a second for the frames above).
  const size_t damageEnd =
      static_cast<size_t>(static_cast<double>(to) / static_cast<double>(bytes.size()) *
                          static_cast<double>(a.length()));
  const size_t start = damageEnd + static_cast<size_t>(c.rate) / 4;
  const size_t second = static_cast<size_t>(c.rate);
  ASSERT_LT(start + second, a.length());
  double worst = 999.0;
  for (size_t ch = 0; ch < static_cast<size_t>(a.channels); ++ch) {
    worst = std::min(
        worst, SnrDb(Slice(a.samples[ch], start, second), Slice(b.samples[ch], start, second)));
  }
  EXPECT_GE(worst, 80.0);
  std::printf(
      "%-12s %zu of %zu bytes damaged: length %zu (undamaged %zu), %.0f frames differ, "
      "SNR after them %.1f dB\n",
      c.name, c.size, bytes.size(), b.length(), a.length(), spanFrames, worst);
}

INSTANTIATE_TEST_SUITE_P(
    LameAndTwolame, MpegDamageTest,
    ::testing::Values(
        DamageCase{"mp3_128", 44100, "lame --quiet -b 128", "mp3", 1152, 0.4, 2000},
        DamageCase{"mp3_mpeg2_64", 22050, "lame --quiet -b 64", "mp3", 576, 0.5, 2000},
        DamageCase{"mp3_vbr", 44100, "lame --quiet -V 2", "mp3", 1152, 0.4, 2000},
        DamageCase{"mp2_192", 48000, "twolame --quiet -b 192", "mp2", 1152, 0.4, 2000},
        DamageCase{"mp2_44100", 44100, "twolame --quiet -b 128", "mp2", 1152, 0.6, 5000}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

struct FreeFormatCase {
  const char* name;
  int channels;
  const char* encoder;
};

class MpegFreeFormatTest : public ::testing::TestWithParam<FreeFormatCase> {};

// The lag of `b` against `a` and the largest difference in 16-bit steps where
// they overlap at that lag.
struct Alignment {
  int lag = 0;
  double maxLsb = 0.0;
  double snr = 0.0;
};

Alignment Align(const WavContents& a, const WavContents& b, int maxLag) {
  Alignment result;
  // The lag is found on the first second; the rest is compared at that lag.
  const size_t window = std::min<size_t>(44100, std::min(a.length(), b.length()));
  result.lag = BestLag(Slice(a.samples[0], 0, window), Slice(b.samples[0], 0, window), maxLag);
  std::vector<double> x, y;
  for (size_t ch = 0; ch < a.samples.size(); ++ch) {
    for (size_t i = 0; i < a.length(); ++i) {
      const long j = static_cast<long>(i) + result.lag;
      if (j < 0 || j >= static_cast<long>(b.length())) continue;
      x.push_back(a.samples[ch][i]);
      y.push_back(b.samples[ch][static_cast<size_t>(j)]);
      result.maxLsb = std::max(result.maxLsb, std::abs(x.back() - y.back()) * 32768.0);
    }
  }
  result.snr = SnrDb(x, y);
  return result;
}

TEST_P(MpegFreeFormatTest, DecodesToTheFullLengthLikeLame) {
  const FreeFormatCase& c = GetParam();
  const std::string stem = std::string("free-") + c.name;
  const std::string wav = ScratchPath(stem + "-in.wav");
  ASSERT_EQ(
      RunCommand("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 3 sine 300-3000 sine 700 gain -6")
          .status,
      0);
  const std::string mp3 = ScratchPath(stem + ".mp3");
  ASSERT_EQ(RunCommand(std::string(c.encoder) + " " + wav + " " + mp3).status, 0) << c.encoder;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(mp3);
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes[2] >> 4, 0) << "not a free-format file";

  const std::string reference = ScratchPath(stem + "-lame.wav");
  ASSERT_EQ(RunCommand("lame --quiet --decode " + mp3 + " " + reference).status, 0);
  const WavContents lame = ReadWav(reference);
  const WavContents ours = DecodeWithCli(mp3, ScratchPath(stem + "-cli.wav"));
  ASSERT_TRUE(lame.ok && ours.ok);
  ASSERT_EQ(ours.channels, c.channels);
  ASSERT_EQ(ours.rate, lame.rate);
  // Every frame: about 3 s of input, and no frame less than lame decodes.
  EXPECT_GE(ours.length(), lame.length());
  EXPECT_GE(ours.length(), 3u * static_cast<size_t>(ours.rate));

  const Alignment cli = Align(lame, ours, 2400);
  EXPECT_LE(cli.maxLsb, 2.0);
  std::printf("%-16s CLI: %zu samples (lame --decode %zu), lag %d, max %.0f LSB, SNR %.1f dB\n",
              c.name, ours.length(), lame.length(), cli.lag, cli.maxLsb, cli.snr);

  // The export: lame's decoding run through the same conversion chain is the
  // reference. Both round instead of dithering, so that what remains is the
  // decoders' difference and not two independent dither sequences.
  const std::string viaExport = ScratchPath(stem + "-export.wav");
  const std::string lameExport = ScratchPath(stem + "-lame-export.wav");
  int exportResult = 0;
  int referenceResult = 0;
  {
    const ScopedQuantizerMode rounding(0);
    exportResult = audioMP32PCM16(mp3.c_str(), viaExport.c_str());
    referenceResult = audioWAV2PCM16(reference.c_str(), lameExport.c_str());
  }
  ASSERT_EQ(exportResult, 0);
  ASSERT_EQ(referenceResult, 0);
  const WavContents e = ReadWav(viaExport);
  const WavContents r = ReadWav(lameExport);
  ASSERT_TRUE(e.ok && r.ok);
  EXPECT_EQ(e.rate, 22050);
  const double ratio = 22050.0 / ours.rate;
  EXPECT_NEAR(static_cast<double>(e.length()), static_cast<double>(ours.length()) * ratio, 2.0);
  const Alignment exported = Align(r, e, 1200);
  EXPECT_NEAR(exported.lag, cli.lag * ratio, 1.0);
  // The decoders agree within a step per channel (see the CLI check above);
  // the mix to mono and the resampler's kernel, whose absolute sum is above
  // one, widen that by a few steps on the loudest peaks, so the export is
  // held to its signal-to-noise ratio.
  EXPECT_GE(exported.snr, 60.0);
  std::printf("%-16s export: %zu samples, lag %d, max %.0f LSB, SNR %.1f dB\n", c.name, e.length(),
              exported.lag, exported.maxLsb, exported.snr);
}

INSTANTIATE_TEST_SUITE_P(
    Lame, MpegFreeFormatTest,
    ::testing::Values(FreeFormatCase{"stereo_400", 2, "lame --quiet --freeformat -b 400"},
                      FreeFormatCase{"mono_32", 1, "lame --quiet --freeformat -b 32 -m m"}),
    [](const ::testing::TestParamInfo<FreeFormatCase>& param) { return param.param.name; });

}  // namespace
}  // namespace audio::test
