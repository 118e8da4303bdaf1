/*
 * Tests the resampling stage by running signals through a fake source, the resampler and a
 * recording sink, then checking the output against measured figures and hand-computed values. Sine
 * and Mixture make the inputs. Resample builds a ResamplerChain with 8192-frame blocks, runs it
 * and returns channel 0. FitSine and Rms turn outputs into gains and rejections in decibels, which
 * Measure gathers for one quality. The other tests drive the chain directly to check block-size
 * independence, the reported format, tag rewriting, seeking and refused settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "core/TaggedSource.h"
#include "morphs/ResamplingMorph.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sample k is amplitude x sin(2 pi f k / rate), so the phase is zero at frame 0; 1000 Hz at 22050
// Hz gives about 22.05 samples per period.
std::vector<float> Sine(double frequency, u32 rate, u32 frames, double amplitude) {
  std::vector<float> out(frames);
  for (u32 k = 0; k < frames; ++k) {
    out[k] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * k / rate));
  }
  return out;
}

// A busy but deterministic test signal: two sines and a little
// pseudo-random noise.
std::vector<float> Mixture(u32 frames, u32 seed) {
  std::vector<float> out(frames);
  u32 state = seed;
  for (u32 k = 0; k < frames; ++k) {
    // Linear congruential step; u32 arithmetic wraps modulo 2^32, so each seed always yields the
    // same sequence and runs stay reproducible.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 lie in [0, 1); shifted and scaled, the noise lies in [-0.05,
    // 0.05).
    const double noise = (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.1;
    // The peak stays within 0.4 + 0.2 + 0.05 = 0.65. The seed offsets the second sine's phase, so
    // channels made with different seeds differ.
    out[k] = static_cast<float>(0.4 * std::sin(0.05 * k) + 0.2 * std::sin(0.9 * k + seed) + noise);
  }
  return out;
}

// A source -> resampler -> sink chain; the stages unlink themselves as they go.
struct ResamplerChain {
  // channels is declared first, so it is read from input.size() before input is moved into the
  // source.
  ResamplerChain(Planar input, u32 inputRate, u32 targetRate, int quality, u32 blockFrames)
      : channels(static_cast<int>(input.size())),
        source(std::make_unique<FakeSource>(std::move(input), inputRate, blockFrames)),
        resampler(std::make_unique<ResamplingMorph>(targetRate, quality)),
        sink(std::make_unique<RecordingSink>(channels)) {
    // The source is linked straight to the sink first, then the resampler goes between them,
    // giving source, resampler, sink.
    Connect(source.get(), sink.get());
    InsertBefore(sink.get(), resampler.get());
  }
  u32 ReportedBlockFrames() {
    // GetFormat yields frames, channel count, rate and block size; only the block size is kept.
    const auto [frames, count, rate, blockFrames] = resampler->GetFormat();
    return blockFrames;
  }
  int channels;
  std::unique_ptr<FakeSource> source;
  std::unique_ptr<ResamplingMorph> resampler;
  std::unique_ptr<RecordingSink> sink;
};

// Mono input in 8192-frame blocks; a failed Run is recorded as a test failure but the samples
// gathered so far are still returned.
std::vector<float> Resample(std::vector<float> input, u32 inputRate, u32 targetRate, int quality) {
  ResamplerChain chain({std::move(input)}, inputRate, targetRate, quality, 8192);
  EXPECT_EQ(chain.sink->Run(), kOk);
  return chain.sink->samples[0];
}

// Least-squares fit of a sine of known frequency over [from, to).
struct SineFit {
  double amplitude;
  double residualRms;
};

// Solves the 2x2 normal equations for signal ~ a sin(w) + b cos(w). hypot(a, b) does not depend on
// phase, so a delayed output keeps its amplitude; residualRms is what the sine leaves unexplained.
SineFit FitSine(const std::vector<float>& signal, double frequency, u32 rate, size_t from,
                size_t to) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t k = from; k < to; ++k) {
    const double w = 2.0 * kPi * frequency * k / rate;
    const double s = std::sin(w), c = std::cos(w);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    ys += signal[k] * s;
    yc += signal[k] * c;
  }
  // Cramer's rule; an empty range leaves every sum at zero and det at zero.
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;
  const double b = (yc * ss - ys * sc) / det;
  double residual = 0;
  for (size_t k = from; k < to; ++k) {
    const double w = 2.0 * kPi * frequency * k / rate;
    const double e = signal[k] - (a * std::sin(w) + b * std::cos(w));
    residual += e * e;
  }
  return {std::hypot(a, b), std::sqrt(residual / (to - from))};
}

// Needs from < to; an empty range divides zero by zero.
double Rms(const std::vector<float>& signal, size_t from, size_t to) {
  double sum = 0;
  for (size_t k = from; k < to; ++k) sum += static_cast<double>(signal[k]) * signal[k];
  return std::sqrt(sum / (to - from));
}

// Away from both ends, where the silence around the stream is out of reach
// of every filter length.
constexpr size_t kEdge = 2000;

// Passband figures are gains (0 dB is perfect, negative is loss); rejection figures are positive
// ratios where larger is better.
struct Figures {
  double passbandDownDb;    // 1 kHz, 44100 -> 22050
  double passbandUpDb;      // 1 kHz, 8000 -> 22050
  double aliasRejectionDb;  // 15 kHz, 44100 -> 22050
  double imageRejectionDb;  // 1 kHz, 8000 -> 22050: everything but the sine
};

// Each block runs one second of sine at the given quality through its own chain and fits only the
// frames at least kEdge away from either end.
Figures Measure(int quality) {
  Figures figures{};
  // Half scale leaves headroom, so the clamp at full scale never touches the test sines.
  const double amplitude = 0.5;
  {
    const std::vector<float> out =
        Resample(Sine(1000, 44100, 44100, amplitude), 44100, 22050, quality);
    const SineFit fit = FitSine(out, 1000, 22050, kEdge, out.size() - kEdge);
    // A fitted amplitude of 0.4994 against 0.5 gives 20 log10(0.9988), about -0.0104 dB.
    figures.passbandDownDb = 20 * std::log10(fit.amplitude / amplitude);
  }
  {
    const std::vector<float> out =
        Resample(Sine(1000, 8000, 8000, amplitude), 8000, 22050, quality);
    const SineFit fit = FitSine(out, 1000, 22050, kEdge, out.size() - kEdge);
    figures.passbandUpDb = 20 * std::log10(fit.amplitude / amplitude);
    // amplitude / sqrt(2) is the sine's RMS, and the residual holds everything else, images
    // included: 0.3536 against 0.0003536 gives 60 dB.
    figures.imageRejectionDb = 20 * std::log10(fit.amplitude / std::sqrt(2.0) / fit.residualRms);
  }
  {
    const std::vector<float> out =
        Resample(Sine(15000, 44100, 44100, amplitude), 44100, 22050, quality);
    // 15 kHz lies above the 11025 Hz Nyquist limit of the 22050 Hz output, so ideal output is
    // silence and any RMS left is aliasing, which would fold to 22050 - 15000 = 7050 Hz.
    const double outputRms = Rms(out, kEdge, out.size() - kEdge);
    figures.aliasRejectionDb = 20 * std::log10(amplitude / std::sqrt(2.0) / outputRms);
  }
  return figures;
}

TEST(ResamplingMorph, QualityFourMeetsPassbandAliasAndImageFigures) {
  const Figures f = Measure(4);
  RecordProperty("passband_down_db", std::to_string(f.passbandDownDb));
  RecordProperty("passband_up_db", std::to_string(f.passbandUpDb));
  RecordProperty("alias_rejection_db", std::to_string(f.aliasRejectionDb));
  RecordProperty("image_rejection_db", std::to_string(f.imageRejectionDb));
  EXPECT_LT(std::fabs(f.passbandDownDb), 0.1);
  EXPECT_LT(std::fabs(f.passbandUpDb), 0.1);
  EXPECT_GE(f.aliasRejectionDb, 60.0);
  EXPECT_GE(f.imageRejectionDb, 60.0);
}

// Figures of every quality, printed for the record; the bandlimited ones must
// keep the pass band and improve on the interpolating ones.
TEST(ResamplingMorph, EveryQualityKeepsThePassBand) {
  std::printf(
      "quality  passband 44100->22050  passband 8000->22050  alias rejection  "
      "image rejection\n");
  for (int quality = 0; quality <= ResamplingMorph::kMaxQuality; ++quality) {
    const Figures f = Measure(quality);
    std::printf("%7d  %18.4f dB  %17.4f dB  %12.1f dB  %12.1f dB\n", quality, f.passbandDownDb,
                f.passbandUpDb, f.aliasRejectionDb, f.imageRejectionDb);
    EXPECT_LT(std::fabs(f.passbandDownDb), 0.1) << quality;
    // Qualities 0 to 2 are only held to the downsampling passband; from 3 on, all four figures are
    // bounded.
    if (quality >= 3) {
      EXPECT_LT(std::fabs(f.passbandUpDb), 0.1) << quality;
      EXPECT_GE(f.aliasRejectionDb, 55.0) << quality;
      EXPECT_GE(f.imageRejectionDb, 60.0) << quality;
    }
  }
}

TEST(ResamplingMorph, DownsampledSineStaysInPhaseWithTheInput) {
  // Output k lies at input position 2k: the output must be the same sine
  // sampled at 22050 Hz, with no delay.
  const std::vector<float> out = Resample(Sine(1000, 44100, 44100, 0.5), 44100, 22050, 4);
  // 44100 input frames at a ratio of one half give 22050 outputs.
  ASSERT_EQ(out.size(), 22050u);
  const std::vector<float> ideal = Sine(1000, 22050, 22050, 0.5);
  const std::vector<double> expected(ideal.begin() + kEdge, ideal.end() - kEdge);
  const std::vector<double> actual(out.begin() + kEdge, out.end() - kEdge);
  // A 100 dB bar leaves no room for delay: a one-sample shift at 1000 Hz is a phase error of 2 pi
  // x 1000 / 22050, about 0.285 rad, which would cap the SNR near 11 dB.
  const double snr = SnrDb(expected, actual);
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GE(snr, 100.0);
}

struct BlockCase {
  int quality;
  u32 inputRate;
  u32 targetRate;
};

// Qualities 0 to 5 each run halving, 8000 to 22050 upsampling and 44100 to 8000 downsampling.
std::vector<BlockCase> BlockCases() {
  std::vector<BlockCase> cases;
  for (int quality = 0; quality <= 5; ++quality) {
    cases.push_back({quality, 44100, 22050});
    cases.push_back({quality, 8000, 22050});
    cases.push_back({quality, 44100, 8000});
  }
  // The long filters only where their context (thousands of frames) dwarfs
  // the small blocks; their tables are slow to build.
  cases.push_back({6, 44100, 8000});
  cases.push_back({7, 44100, 8000});
  return cases;
}

class BlockSizeTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockSizeTest, OutputDoesNotDependOnBlockSize) {
  const BlockCase& c = GetParam();
  const u32 frames = 2000;
  const Planar input = {Mixture(frames, 1), Mixture(frames, 2)};
  // Outputs lie at k x inputRate / targetRate for every such position below
  // the input's length.
  const size_t expectedCount =
      (static_cast<u64>(frames) * c.targetRate + c.inputRate - 1) / c.inputRate;

  Planar reference;
  // 8192 takes the whole input in one block and becomes the reference; 7 and 1 force many short
  // blocks, and their output must match bit for bit.
  for (u32 block : {8192u, 7u, 1u}) {
    ResamplerChain chain(input, c.inputRate, c.targetRate, c.quality, block);
    const u32 reportedBlock = chain.ReportedBlockFrames();
    ASSERT_EQ(chain.sink->Run(), kOk) << "block " << block;
    EXPECT_TRUE(chain.sink->done);
    // The block size is read from GetFormat before Run, and no block handed to the sink may exceed
    // it.
    EXPECT_LE(chain.sink->largestBlock, reportedBlock) << "block " << block;
    ASSERT_EQ(chain.sink->samples[0].size(), expectedCount) << "block " << block;
    if (reference.empty()) {
      reference = chain.sink->samples;
      continue;
    }
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_EQ(chain.sink->samples[channel], reference[channel])
          << "block " << block << " channel " << channel;
    }
  }
  // Not silence: the two channels carry their own signal.
  EXPECT_GT(Rms(reference[0], 0, expectedCount), 0.1);
  EXPECT_NE(reference[0], reference[1]);
}

INSTANTIATE_TEST_SUITE_P(Qualities, BlockSizeTest, ::testing::ValuesIn(BlockCases()),
                         [](const ::testing::TestParamInfo<BlockCase>& param) {
                           // Names such as Quality4From44100To22050.
                           return "Quality" + std::to_string(param.param.quality) + "From" +
                                  std::to_string(param.param.inputRate) + "To" +
                                  std::to_string(param.param.targetRate);
                         });

// Inputs of 8000 Hz doubled to 16000 Hz: outputs at positions 0, 0.5, 1, ...
// with silence before the first and after the last input frame.
TEST(ResamplingMorph, InterpolatingQualitiesGiveTheirTextbookValues) {
  const std::vector<float> x = {0.1f, 0.2f, 0.4f, -0.3f};
  // Frames outside 0..3 read as silence, as the resampler sees around the stream.
  auto at = [&x](int i) -> double { return i >= 0 && i < 4 ? x[i] : 0.0; };

  const std::vector<float> nearest = Resample(x, 8000, 16000, 0);
  // Position k + 0.5 takes frame k + 1, so odd outputs repeat the next frame and the last, at 3.5,
  // takes the silence after the stream.
  EXPECT_EQ(nearest, (std::vector<float>{0.1f, 0.2f, 0.2f, 0.4f, 0.4f, -0.3f, -0.3f, 0.0f}));

  const std::vector<float> linear = Resample(x, 8000, 16000, 1);
  const std::vector<float> cubic = Resample(x, 8000, 16000, 2);
  ASSERT_EQ(linear.size(), 8u);
  ASSERT_EQ(cubic.size(), 8u);
  for (int k = 0; k < 8; ++k) {
    const int i = k / 2;
    // f is 0 for even k and 0.5 for odd k.
    const double f = (k % 2) * 0.5;
    EXPECT_FLOAT_EQ(linear[k], static_cast<float>((1 - f) * at(i) + f * at(i + 1))) << k;
    // Lagrange through the four neighbours at -1, 0, 1, 2.
    const double lagrange =
        -f * (f - 1) * (f - 2) / 6 * at(i - 1) + (f + 1) * (f - 1) * (f - 2) / 2 * at(i) -
        (f + 1) * f * (f - 2) / 2 * at(i + 1) + (f + 1) * f * (f - 1) / 6 * at(i + 2);
    EXPECT_NEAR(cubic[k], lagrange, 1e-7) << k;
  }
}

TEST(ResamplingMorph, HalvingTheRatePicksEveryOtherFrame) {
  // 101 frames at ratio one half give ceil(50.5) = 51 outputs, at input positions 0, 2, ..., 100.
  const std::vector<float> x = Mixture(101, 3);
  for (int quality : {0, 1}) {
    const std::vector<float> out = Resample(x, 44100, 22050, quality);
    ASSERT_EQ(out.size(), 51u) << quality;
    // Every position lands on a whole input frame, so both qualities must return that frame
    // exactly.
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], x[2 * k]) << quality << " " << k;
  }
}

TEST(ResamplingMorph, OvershootAndNotANumberAreClamped) {
  // A full-scale square wave rings past full scale when bandlimited.
  std::vector<float> square(800);
  // Square wave at full scale, switching sign every 20 frames.
  for (size_t k = 0; k < square.size(); ++k) square[k] = (k / 20) % 2 ? -1.0f : 1.0f;
  for (int quality : {2, 4, 5}) {
    const std::vector<float> out = Resample(square, 8000, 22050, quality);
    float low = 0, high = 0;
    for (float v : out) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
    // Exactly +1 and -1: ringing past full scale is held at the limits.
    EXPECT_EQ(high, 1.0f) << quality;
    EXPECT_EQ(low, -1.0f) << quality;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Positions 0 to 2.5; positions 2 and 2.5 reach only frame 2 and the silence after it, giving
  // 0.25 and 0.125.
  const std::vector<float> out = Resample({0.5f, nan, 0.25f}, 8000, 16000, 1);
  // 0 x NaN is NaN, so every output that touches the NaN frame is -1.
  EXPECT_EQ(out, (std::vector<float>{-1.0f, -1.0f, -1.0f, -1.0f, 0.25f, 0.125f}));
}

struct FormatCase {
  u32 inputRate;
  u32 targetRate;
  u32 frames;
  u32 blockFrames;
  u32 expectedFrames;
  u32 expectedBlockFrames;
};

TEST(ResamplingMorph, ReportsTheOutputFormat) {
  const FormatCase cases[] = {
      {44100, 22050, 44100, 8192, 22050, 4097},  // (8192 + 1) x 0.5 + 1
      {8000, 22050, 8000, 8192, 22050, 22582},   // (8192 + 1) x 2.75625 + 1
      {44100, 8000, 44101, 1152, 8000, 210},     // 8000.18..., 1153 x 0.1814 + 1
      {22050, 22050, 100, 8192, 100, 8194},
      {44100, 22050, kUnknownLength, 8192, kUnknownLength, 4097},
  };
  for (const FormatCase& c : cases) {
    const bool unknown = c.frames == kUnknownLength;
    // The unknown-length case still needs samples in the source; unknownLength is set before
    // GetFormat is asked.
    ResamplerChain chain({std::vector<float>(unknown ? 4 : c.frames)}, c.inputRate, c.targetRate, 4,
                         c.blockFrames);
    chain.source->unknownLength = unknown;
    const auto [frames, channels, rate, blockFrames] = chain.resampler->GetFormat();
    EXPECT_EQ(frames, c.expectedFrames) << c.inputRate << " to " << c.targetRate;
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(rate, c.targetRate);
    EXPECT_EQ(blockFrames, c.expectedBlockFrames) << c.inputRate << " to " << c.targetRate;
  }
}

TEST(ResamplingMorph, HugeRatioIsHandedOnInBoundedBlocks) {
  // 10 frames at 10 Hz raised to 2 MHz is a ratio of 200000, or 2000000 output frames.
  ResamplerChain chain({Mixture(10, 11)}, 10, 2000000, 1, 8);
  const u32 reported = chain.ReportedBlockFrames();
  // Capped at 1 << 20 = 1048576 frames.
  EXPECT_EQ(reported, 1u << 20);  // (8 + 1) x 200000 + 1 would be 1800001
  ASSERT_EQ(chain.sink->Run(), kOk);
  EXPECT_EQ(chain.sink->samples[0].size(), 2000000u);
  EXPECT_LE(chain.sink->largestBlock, reported);
}

TEST(ResamplingMorph, EqualRatesPassBlocksThroughUntouched) {
  ResamplerChain chain({Mixture(50, 4)}, 22050, 22050, 4, 16);
  ASSERT_EQ(chain.sink->Run(), kOk);
  EXPECT_EQ(chain.sink->samples[0], chain.source->signal()[0]);
  // With 16-frame blocks over 50 frames the last block starts at frame 48, and the sink sees the
  // source's own buffer at that frame.
  EXPECT_EQ(chain.sink->lastChannels[0], chain.source->signal()[0].data() + 48);
}

TEST(ResamplingMorph, ZeroRatesAndBadQualitiesAreRefusedBeforeTheUpstreamStarts) {
  struct Case {
    u32 inputRate;
    u32 targetRate;
    int quality;
    ResultCode expected;
  };
  const Case cases[] = {
      {44100, 0, 4, kInvalidParameter},
      {0, 22050, 4, kInvalidParameter},
      {0, 0, 0, kInvalidParameter},
      {44100, 22050, 8, kInvalidParameter},
      {44100, 22050, -1, kInvalidParameter},
      // A filter reaching over billions of input frames could never be held.
      {4000000000u, 1, 4, kOutOfMemory},
  };
  for (const Case& c : cases) {
    ResamplerChain chain({Mixture(10, 5)}, c.inputRate, c.targetRate, c.quality, 8);
    // Asking about the stream never divides by a zero rate.
    const auto [frames, channels, rate, blockFrames] = chain.resampler->GetFormat();
    EXPECT_EQ(rate, c.targetRate);
    // Seek(10) expects 10 x input / target, 0 when the target is 0, capped to 32 bits: 4000000000
    // to 1 gives 40000000000, capped to 0xFFFFFFFF.
    const u64 seekTarget = c.targetRate == 0 ? 0 : u64{10} * c.inputRate / c.targetRate;
    EXPECT_EQ(chain.resampler->Seek(10), static_cast<u32>(std::min<u64>(seekTarget, 0xFFFFFFFF)));
    EXPECT_EQ(chain.sink->Run(), c.expected) << c.inputRate << " " << c.targetRate;
    // The refusal comes before the upstream is started and before any block reaches the sink.
    EXPECT_EQ(chain.source->startCount, 0);
    EXPECT_EQ(chain.sink->blocks, 0);
  }
}

TEST(ResamplingMorph, WriteBeforeStartIsInvalidSequence) {
  ResamplerChain chain({Mixture(10, 6)}, 44100, 22050, 4, 8);
  float sample = 0.25f;
  float* channels[] = {&sample};
  EXPECT_EQ(chain.resampler->Write(channels, 1), kInvalidSequence);
  EXPECT_EQ(chain.sink->blocks, 0);
}

TEST(ResamplingMorph, DownstreamFailuresArePassedBack) {
  ResamplerChain chain({Mixture(1000, 7)}, 44100, 22050, 4, 256);
  chain.sink->writeResult = kCantWriteFile;
  EXPECT_EQ(chain.sink->Run(), kCantWriteFile);
  // The first block's write fails, and that result ends the run.
  EXPECT_EQ(chain.sink->blocks, 1);
}

TEST(ResamplingMorph, LoopPositionsAreRescaledAndPeakIsHidden) {
  ResamplerChain chain({Mixture(10, 8)}, 44100, 22050, 4, 8);
  FakeSource& source = *chain.source;
  source.tags[kTagTitle] = "Title";
  source.tags[kTagLoopStart] = "1000.00";
  source.tags[kTagLoopEnd] = "not a number";
  source.tags[kTagPeak] = "0.987654";
  source.tags[kTagTrackGain] = "-3.500000 dB";
  ResamplingMorph& resampler = *chain.resampler;

  // Loop positions are scaled by target / input and printed with two decimals: 1000 x 0.5 gives
  // 500.00, and unparsable text gives 0.00.
  EXPECT_STREQ(resampler.GetTag(kTagLoopStart), "500.00");
  EXPECT_STREQ(resampler.GetTag(kTagLoopEnd), "0.00");
  EXPECT_EQ(resampler.GetTag(kTagPeak), nullptr);
  // Tags other than loop points and peak come back as the source's own pointer.
  EXPECT_EQ(resampler.GetTag(kTagTitle), source.GetTag(kTagTitle));
  EXPECT_EQ(resampler.GetTag(kTagTrackGain), source.GetTag(kTagTrackGain));
  EXPECT_EQ(resampler.GetTag(kTagComment), nullptr);

  // Each loop tag has its own text, and both follow the upstream's rate.
  source.tags[kTagLoopEnd] = "160";
  const char* start = resampler.GetTag(kTagLoopStart);
  const char* end = resampler.GetTag(kTagLoopEnd);
  // Both texts are fetched before either is checked, so they need separate buffers.
  EXPECT_STREQ(start, "500.00");
  EXPECT_STREQ(end, "80.00");
  ResamplerChain up({Mixture(10, 9)}, 8000, 22050, 4, 8);
  up.source->tags[kTagLoopEnd] = "160";
  // 160 x 22050 / 8000 = 441, and 1000 x 2.75625 = 2756.25.
  EXPECT_STREQ(up.resampler->GetTag(kTagLoopEnd), "441.00");
  up.source->tags[kTagLoopStart] = "1000";
  EXPECT_STREQ(up.resampler->GetTag(kTagLoopStart), "2756.25");
}

TEST(ResamplingMorph, SeekAsksTheUpstreamForTheMatchingInputFrame) {
  ResamplerChain chain({Mixture(10, 10)}, 44100, 22050, 4, 8);
  // At a ratio of one half, output frame 100 matches input frame 200.
  EXPECT_EQ(chain.resampler->Seek(100), 200u);
  EXPECT_EQ(chain.source->lastSeek, 200u);
}

}  // namespace
}  // namespace audio::test
