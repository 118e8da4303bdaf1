// Damage in the middle of a lame -V2 (VBR) file: the Xing header's frame
// count tells how many frames the damage took, so the audio after it lands
// where it belongs (an estimate from the bytes lost is a frame off now and
// then, frame lengths varying as they do), and the frames whose data the
// damage reached are silence rather than noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "peers/EncoderPeerFixtures.h"
#include "peers/MpegPeerFixtures.h"

namespace audio::test {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 12.0;

// Notes with harmonics and an attack every quarter second, a second voice,
// and some noise, so that lame's frames vary in length and block type as
// they do with music.
std::vector<i16> MusicLike() {
  const double notes[] = {220.0, 277.2, 329.6, 440.0, 392.0, 349.2, 293.7, 246.9};
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  const auto frames = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<i16> out(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const auto beat = static_cast<std::size_t>(t * 4.0);
    const double sinceBeat = t - static_cast<double>(beat) / 4.0;
    const double f = notes[beat % 8];
    const double envelope = std::exp(-6.0 * sinceBeat);
    double melody = 0.0;
    for (int h = 1; h <= 6; ++h) melody += std::sin(2.0 * M_PI * f * h * t) / (h * h);
    const double bass = std::sin(2.0 * M_PI * notes[(beat / 4) % 8] / 2.0 * t);
    const double left = 0.25 * envelope * melody + 0.08 * bass + noise(rng);
    const double right = 0.2 * envelope * melody - 0.1 * bass + noise(rng);
    out[2 * i] = static_cast<i16>(std::lround(std::clamp(left, -1.0, 1.0) * 32767.0));
    out[2 * i + 1] = static_cast<i16>(std::lround(std::clamp(right, -1.0, 1.0) * 32767.0));
  }
  return out;
}

WavContents DecodeWithCli(const std::string& input, const std::string& output) {
  const CommandResult run = RunCommand(std::string(AUDIO_CLI_PATH) + " " + input + " " + output +
                                       " --format \"PCM 16-bit\" --quantizer 0");
  EXPECT_EQ(run.status, 0) << run.output;
  return ReadWav(output);
}

double Peak(const WavContents& wav, std::size_t from, std::size_t to) {
  double peak = 0.0;
  for (const auto& channel : wav.samples) {
    for (std::size_t i = from; i < to && i < channel.size(); ++i)
      peak = std::max(peak, std::abs(channel[i]));
  }
  return peak;
}

std::vector<double> Slice(const std::vector<double>& samples, std::size_t from, std::size_t count) {
  if (from >= samples.size()) return {};
  const std::size_t end = std::min(samples.size(), from + count);
  return std::vector<double>(samples.begin() + static_cast<long>(from),
                             samples.begin() + static_cast<long>(end));
}

TEST(MpegVbrDamageTest, TheFrameCountKeepsTheTimeLineAndDamageIsSilent) {
  const std::string wav = ScratchPath("vbrdamage-in.wav");
  encoderpeers::WriteWav(wav, 2, kRate, MusicLike());
  const std::string clean = ScratchPath("vbrdamage.mp3");
  ASSERT_EQ(RunCommand("lame --quiet -V 2 " + wav + " " + clean).status, 0);
  const std::vector<std::uint8_t> original = ReadWholeFile(clean);
  ASSERT_GT(original.size(), 100000u);
  const WavContents a = DecodeWithCli(clean, ScratchPath("vbrdamage-clean.wav"));
  ASSERT_TRUE(a.ok);
  const double loudest = Peak(a, 0, a.length());

  std::printf("%4s %6s %8s %8s %9s %9s %8s\n", "seed", "bytes", "at", "length", "undamaged",
              "SNR after", "peak in");
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::size_t size = 2000 + rng() % 3001;
    const auto from = static_cast<std::size_t>((0.4 + 0.2 * (rng() % 1000) / 1000.0) *
                                               static_cast<double>(original.size()));
    std::vector<std::uint8_t> bytes = original;
    for (std::size_t i = from; i < from + size; ++i) bytes[i] = static_cast<std::uint8_t>(rng());
    const std::string damaged = ScratchPath("vbrdamage-" + std::to_string(seed) + ".mp3");
    WriteWholeFile(damaged, bytes);
    const WavContents b = DecodeWithCli(damaged, ScratchPath("vbrdamage-out.wav"));
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.channels, a.channels);
    EXPECT_EQ(b.length(), a.length());

    // The damage as a span of the output (bytes map to time only roughly in
    // VBR, hence the margins), and the second after it.
    const double perByte = static_cast<double>(a.length()) / static_cast<double>(bytes.size());
    const auto regionStart = static_cast<std::size_t>(static_cast<double>(from) * perByte);
    const auto regionEnd = static_cast<std::size_t>(static_cast<double>(from + size) * perByte);
    const std::size_t margin = kRate / 4;
    const std::size_t after = regionEnd + margin;
    ASSERT_LT(after + kRate, a.length());
    double worst = 999.0;
    for (std::size_t c = 0; c < a.samples.size(); ++c) {
      worst = std::min(worst,
                       SnrDb(Slice(a.samples[c], after, kRate), Slice(b.samples[c], after, kRate)));
    }
    EXPECT_GE(worst, 80.0);
    const double peak = Peak(b, regionStart > margin ? regionStart - margin : 0, after);
    EXPECT_LE(peak, loudest);
    std::printf("%4u %6zu %8zu %8zu %9zu %9.1f %8.3f (undamaged peak %.3f)\n", seed, size, from,
                b.length(), a.length(), worst, peak, loudest);
  }
}

}  // namespace
}  // namespace audio::test
