// MP3 output through audioWAV2MP3 and the real encoder library, read back by
// ffprobe and ffmpeg and by the library's own decoder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "api/Audio.h"
#include "core/Quantizer.h"
#include "core/ResultCode.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

constexpr double kToneHz = 1000.0;
constexpr double kToneAmplitude = 0.5;
constexpr int kInputRate = 44100;
constexpr double kSeconds = 2.0;

// The stereo tone every test converts: the same sine on both channels.
std::string WriteStereoTone(const std::string& name) {
  const int frames = static_cast<int>(kSeconds * kInputRate);
  std::vector<i16> samples;
  for (int i = 0; i < frames; ++i) {
    const double x = kToneAmplitude * std::sin(2 * kPi * kToneHz * i / kInputRate);
    const auto v = static_cast<i16>(std::lround(x * 32767.0));
    samples.push_back(v);
    samples.push_back(v);
  }
  const std::string path = ScratchPath(name);
  WriteWav(path, 2, kInputRate, samples);
  return path;
}

// `actual` shifted by the lag (within +-maxLag) that best matches
// `expected`, compared over the middle of their common range.
double AlignedSnrDb(const std::vector<double>& expected, const std::vector<double>& actual,
                    int maxLag, int* lagOut) {
  const long skip = 2205;
  auto compare = [&](int lag, double* signalOut, double* noiseOut) {
    double signal = 0, noise = 0;
    for (long i = skip; i + skip < static_cast<long>(expected.size()); ++i) {
      const long j = i + lag;
      if (j < 0 || j >= static_cast<long>(actual.size())) continue;
      signal += expected[i] * expected[i];
      noise += (expected[i] - actual[j]) * (expected[i] - actual[j]);
    }
    *signalOut = signal;
    *noiseOut = noise;
  };
  int bestLag = 0;
  double bestNoise = -1;
  double bestSignal = 0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double signal, noise;
    compare(lag, &signal, &noise);
    if (bestNoise < 0 || noise < bestNoise) {
      bestNoise = noise;
      bestSignal = signal;
      bestLag = lag;
    }
  }
  if (lagOut != nullptr) *lagOut = bestLag;
  return 10 * std::log10(bestSignal / bestNoise);
}

class Mp3WriterPeer : public testing::Test {
 protected:
  // audioWAV2MP3 changes the quantizer mode for the rest of the process; each
  // test starts in mode 1 and leaves the mode it found to the next.
  const ScopedQuantizerMode quantizer_{1};
};

TEST_F(Mp3WriterPeer, AverageBitRateWriterKeepsAbout128Kbit) {
  // Broadband sound: on a pure tone the encoder needs far less than the
  // average it is allowed.
  std::vector<i16> samples;
  u32 seed = 12345;
  for (int i = 0; i < static_cast<int>(kSeconds * kInputRate) * 2; ++i) {
    seed = seed * 1103515245u + 12345u;
    samples.push_back(static_cast<i16>(static_cast<i32>(seed >> 16 & 0x3FFF) - 0x2000));
  }
  const std::string input = ScratchPath("mp3-noise.wav");
  WriteWav(input, 2, kInputRate, samples);
  const std::string output = ScratchPath("mp3-noise-128.mp3");
  ASSERT_EQ(audioWAV2MP3(input.c_str(), output.c_str(), 128), 0);

  const auto facts = Probe(output);
  EXPECT_EQ(facts.at("codec_name"), "mp3");
  EXPECT_EQ(facts.at("sample_rate"), "22050");
  EXPECT_EQ(facts.at("channels"), "1");
  const double bitRate = std::stod(facts.at("bit_rate"));
  EXPECT_NEAR(bitRate, 128000, 128000 * 0.1);
  std::printf("ffprobe bit rate of the 128 kbit/s average-bit-rate file: %.0f bit/s\n", bitRate);

  // Nothing but frames of several sizes, the first one the Xing header.
  const Mp3FrameScan scan = ScanMp3Frames(ReadWholeFile(output));
  EXPECT_TRUE(scan.startsWithFrame);
  EXPECT_TRUE(scan.coversFile);
  EXPECT_EQ(scan.tag, "Xing");
  EXPECT_GT(scan.bitRates.size(), 1u);
  EXPECT_LE(*scan.bitRates.rbegin(), 160);
}

TEST_F(Mp3WriterPeer, Mp3DecodesToTheResampledInput) {
  const std::string input = WriteStereoTone("mp3-tone.wav");
  const std::string output = ScratchPath("mp3-tone-128.mp3");
  ASSERT_EQ(audioWAV2MP3(input.c_str(), output.c_str(), 128), 0);
  const auto facts = Probe(output);
  EXPECT_EQ(facts.at("codec_name"), "mp3");
  EXPECT_EQ(facts.at("sample_rate"), "22050");
  EXPECT_EQ(facts.at("channels"), "1");

  // The library's own 22050 Hz mono conversion is the reference.
  const std::string reference = ScratchPath("mp3-tone-reference.wav");
  ASSERT_EQ(audioWAV2PCM16(input.c_str(), reference.c_str()), 0);
  const std::vector<double> expected = ReadWavSamples(reference);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kSeconds * 22050));

  const std::vector<double> decoded = DecodeWithFfmpeg(output, 1)[0];
  // The Xing header's delay and padding let ffmpeg trim the stream exactly.
  EXPECT_NEAR(static_cast<double>(decoded.size()), expected.size(), 576);
  // The encoder gives this tone about 0.45 dB less level, as the lame command
  // line tool does with the same input.
  const SineFit fit = FitSine(decoded, 22050, kToneHz);
  EXPECT_NEAR(fit.amplitude, kToneAmplitude, 0.05);
  EXPECT_GT(fit.snrDb, 40.0);
  int lag = 0;
  const double snr = AlignedSnrDb(expected, decoded, 2000, &lag);
  EXPECT_GT(snr, 20.0);
  EXPECT_EQ(lag, 0);
  std::printf(
      "ffmpeg decoding: sine SNR %.1f dB, amplitude %.4f; %.1f dB against the "
      "resampled input at lag %d\n",
      fit.snrDb, fit.amplitude, snr, lag);

  // The library's own decoder, through its MP3 reader.
  const std::string own = ScratchPath("mp3-tone-decoded.wav");
  ASSERT_EQ(audioMP32PCM16(output.c_str(), own.c_str()), 0);
  const std::vector<double> ownDecoded = ReadWavSamples(own);
  const SineFit ownFit = FitSine(ownDecoded, 22050, kToneHz);
  EXPECT_NEAR(ownFit.amplitude, kToneAmplitude, 0.05);
  EXPECT_GT(ownFit.snrDb, 40.0);
  int ownLag = 0;
  const double ownSnr = AlignedSnrDb(expected, ownDecoded, 2000, &ownLag);
  EXPECT_GT(ownSnr, 20.0);
  std::printf(
      "own decoding: sine SNR %.1f dB, amplitude %.4f; %.1f dB against the resampled "
      "input at lag %d\n",
      ownFit.snrDb, ownFit.amplitude, ownSnr, ownLag);
}

TEST_F(Mp3WriterPeer, EightKbitUsesTheConstantBitRateWriter) {
  const std::string input = WriteStereoTone("mp3-tone.wav");
  const std::string output = ScratchPath("mp3-tone-8.mp3");
  ASSERT_EQ(audioWAV2MP3(input.c_str(), output.c_str(), 8), 0);

  const auto facts = Probe(output);
  EXPECT_EQ(facts.at("codec_name"), "mp3");
  EXPECT_EQ(facts.at("sample_rate"), "22050");
  EXPECT_EQ(facts.at("channels"), "1");
  EXPECT_EQ(facts.at("bit_rate"), "8000");

  // Every frame at 8 kbit/s. A frame of 26 bytes has no room for the Info
  // header, so the encoder leaves it out.
  const Mp3FrameScan scan = ScanMp3Frames(ReadWholeFile(output));
  EXPECT_TRUE(scan.startsWithFrame);
  EXPECT_TRUE(scan.coversFile);
  EXPECT_EQ(scan.tag, "");
  EXPECT_EQ(scan.bitRates, std::set<int>{8});
  // About two seconds of 576-sample frames.
  EXPECT_NEAR(scan.frames, kSeconds * 22050 / 576, 4);

  const SineFit fit = FitSine(DecodeWithFfmpeg(output, 1)[0], 22050, kToneHz);
  EXPECT_NEAR(fit.amplitude, kToneAmplitude, 0.1);
  std::printf("8 kbit/s: sine SNR %.1f dB after ffmpeg decoding\n", fit.snrDb);
}

TEST_F(Mp3WriterPeer, UnofferedBitRateFailsWithoutAFileAndLeavesRoundingOn) {
  ASSERT_EQ(GetQuantizerMode(), 1);
  const std::string output = ScratchPath("mp3-tone-100.mp3");
  EXPECT_EQ(audioWAV2MP3(WriteStereoTone("mp3-tone.wav").c_str(), output.c_str(), 100),
            kUnknownError);
  EXPECT_FALSE(FileExists(output));
  EXPECT_EQ(GetQuantizerMode(), 0);

  // A stereo tone made mono at another rate goes through the quantizer: the
  // conversion after the failed call is the one of mode 0, not of mode 1.
  const std::string tone = WriteStereoTone("mp3-tone.wav");
  const std::string afterFailure = ScratchPath("pcm16-after-failure.wav");
  ASSERT_EQ(audioWAV2PCM16(tone.c_str(), afterFailure.c_str()), 0);
  const std::string roundedTone = ScratchPath("pcm16-tone-mode0.wav");
  {
    const ScopedQuantizerMode rounding(0);
    ASSERT_EQ(audioWAV2PCM16(tone.c_str(), roundedTone.c_str()), 0);
  }
  const std::string ditheredTone = ScratchPath("pcm16-tone-mode1.wav");
  {
    const ScopedQuantizerMode dithering(1);
    ASSERT_EQ(audioWAV2PCM16(tone.c_str(), ditheredTone.c_str()), 0);
  }
  EXPECT_EQ(ReadWholeFile(afterFailure), ReadWholeFile(roundedTone));
  EXPECT_NE(ReadWholeFile(afterFailure), ReadWholeFile(ditheredTone));

  // A plain 16-bit copy (same rate, one channel) keeps its samples in
  // either mode.
  std::vector<i16> samples;
  for (int i = 0; i < 22050; ++i) {
    samples.push_back(static_cast<i16>(std::lround(8000 * std::sin(2 * kPi * 440.0 * i / 22050) +
                                                   3 * std::sin(2 * kPi * 7.0 * i / 22050))));
  }
  const std::string input = ScratchPath("pcm16-input.wav");
  WriteWav(input, 1, 22050, samples);
  std::vector<double> original;
  for (i16 sample : samples) original.push_back(sample / 32768.0);

  const std::string rounded = ScratchPath("pcm16-mode0.wav");
  {
    const ScopedQuantizerMode rounding(0);
    ASSERT_EQ(audioWAV2PCM16(input.c_str(), rounded.c_str()), 0);
  }
  EXPECT_EQ(ReadWavSamples(rounded), original);

  const std::string dithered = ScratchPath("pcm16-mode1.wav");
  {
    const ScopedQuantizerMode dithering(1);
    ASSERT_EQ(audioWAV2PCM16(input.c_str(), dithered.c_str()), 0);
  }
  EXPECT_EQ(ReadWavSamples(dithered), original);
}

}  // namespace
}  // namespace audio::test
