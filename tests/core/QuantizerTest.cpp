#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/KernelSet.h"
#include "core/Quantizer.h"
#include "core/QuantizerKinds.h"
#include "support/ScopedQuantizerMode.h"

namespace audio {
namespace {

constexpr int kAllModes[] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr u32 kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<Quantizer> Make(int mode, u32 channels = 2) {
  auto q = MakeQuantizer(mode, channels, kRate);
  EXPECT_NE(q, nullptr) << "mode " << mode;
  return q;
}

// A test signal with both signs, quiet and loud parts and fractions.
float Signal(int n) {
  return static_cast<float>(0.7 * std::sin(n * 0.0123) * std::cos(n * 0.31));
}

TEST(QuantizerTest, ModeSelectsKind) {
  struct Case {
    int mode;
    const std::type_info& kind;
    int taps;  // shaped dither only
  };
  const Case cases[] = {
      {0, typeid(RoundingQuantizer), 0},       {1, typeid(DitherQuantizer), 0},
      {2, typeid(NoiseShapingQuantizer), 0},   {3, typeid(ShapedDitherQuantizer), 64},
      {4, typeid(ShapedDitherQuantizer), 128}, {5, typeid(ShapedDitherQuantizer), 256},
      {6, typeid(TruncatingQuantizer), 0},     {7, typeid(ErrorFeedbackQuantizer), 0},
      {8, typeid(DitherQuantizer), 0},         {9, typeid(DitherQuantizer), 0},
      {-1, typeid(DitherQuantizer), 0},
  };
  for (const Case& c : cases) {
    // No channels count as one, so channel 0 is always there.
    auto q = MakeQuantizer(c.mode, 0, kRate);
    ASSERT_NE(q, nullptr) << "mode " << c.mode;
    EXPECT_EQ(typeid(*q), c.kind) << "mode " << c.mode;
    if (c.taps) {
      EXPECT_EQ(static_cast<ShapedDitherQuantizer&>(*q).taps(), c.taps) << "mode " << c.mode;
    }
    EXPECT_NEAR(q->Quantize(0, 0.5f, 16), 16383, 64) << "mode " << c.mode;
  }
}

TEST(QuantizerTest, RoundingAndTruncationValues) {
  struct Case {
    int mode;
    int bits;
    float x;
    i32 expected;
  };
  const Case cases[] = {
      // y = -0.5 rounds away from zero but truncates to 0.
      {0, 16, 0.0f, -1},
      {6, 16, 0.0f, 0},
      {0, 16, 1.0f, 32767},
      {0, 16, -1.0f, -32768},
      {0, 16, 2.0f, 32767},
      {0, 16, -2.0f, -32768},
      {6, 16, 1.0f, 32767},
      {6, 16, -1.0f, -32768},
      // y = -9830.75 and 3276.25.
      {0, 16, -0.3f, -9831},
      {6, 16, -0.3f, -9830},
      {0, 16, 0.1f, 3276},
      {6, 16, 0.1f, 3276},
      {0, 8, 1.0f, 127},
      {0, 8, -1.0f, -128},
      // y = -0.998046875 and 0.994140625.
      {0, 8, -0.00390625f, -1},
      {6, 8, -0.00390625f, 0},
      {0, 8, 0.01171875f, 1},
      {6, 8, 0.01171875f, 0},
      {6, 8, -0.5f, -64},
      {0, 24, 1.0f, 8388607},
      {0, 24, -1.0f, -8388608},
      {6, 24, 3.0f, 8388607},
      {0, 24, 0.25f, 2097151},  // y = 2097151.375
  };
  for (const Case& c : cases) {
    auto q = Make(c.mode);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Quantize(0, c.x, c.bits), c.expected)
        << "mode " << c.mode << ", " << c.bits << " bits, x = " << c.x;
  }
}

TEST(QuantizerTest, ErrorFeedbackCarriesTheFraction) {
  // The float nearest above the x whose y is 0.25 at 16 bits: the sum of
  // four errors must reach 1, not fall just short of it.
  float x = static_cast<float>(0.75 / 32767.5);
  if (32767.5 * x - 0.5 < 0.25) x = std::nextafter(x, 1.0f);
  ASSERT_LT(32767.5 * x - 0.5, 0.25 + 1e-6);

  auto q = Make(7);
  ASSERT_NE(q, nullptr);
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(q->Quantize(0, x, 16), n % 4 == 3 ? 1 : 0) << "sample " << n;
  }
}

TEST(QuantizerTest, FirstDitherComesFromTheAdvancedSeed) {
  // The generator's states after 0xDEADBEEF, worked out by hand:
  // 0xDEADBEEF * 140359821 + 1 and that once more, modulo 2^32.
  constexpr double kFirstSeed = 0x5BC0F1A4u;
  constexpr double kSecondSeed = 0x1F86F755u;
  struct Case {
    int mode;
    double dither;  // what the first call adds to y
    double target;  // y + dither, just above or below 1
    i32 expected;
  };
  const Case cases[] = {
      // Dither uses one step, in [0, 1): about 0.3584.
      {1, kFirstSeed / 4294967296.0, 1.001, 1},
      {1, kFirstSeed / 4294967296.0, 0.999, 0},
      // Noise shaping takes two steps at once, in [-1, 1): about -0.7537.
      {2, kSecondSeed / 2147483648.0 - 1.0, 1.001, 1},
      {2, kSecondSeed / 2147483648.0 - 1.0, 0.999, 0},
  };
  for (const Case& c : cases) {
    auto q = Make(c.mode);
    ASSERT_NE(q, nullptr);
    // y = 32767.5 x - 0.5 at 16 bits.
    const float x = static_cast<float>((c.target - c.dither + 0.5) / 32767.5);
    EXPECT_EQ(q->Quantize(0, x, 16), c.expected) << "mode " << c.mode << ", " << c.target;
  }
}

TEST(QuantizerTest, ShapedDitherStartsFromTheFilledRings) {
  // Reset fills channel 0's ring, then channel 1's, from the running
  // generator; the first call then adds one more value at the ring's start
  // and filters the ring backwards from it.
  constexpr int kChannels = 2;
  for (int mode : {3, 4, 5}) {
    for (int channel = 0; channel < kChannels; ++channel) {
      for (double target : {1.001, 0.999}) {
        auto q = Make(mode, kChannels);
        ASSERT_NE(q, nullptr);
        const auto& shaped = static_cast<ShapedDitherQuantizer&>(*q);
        const int taps = shaped.taps();
        std::vector<float> noise;  // every value the generator gives, in order
        u32 seed = 0xDEADBEEFu;
        for (int n = 0; n <= kChannels * taps; ++n) {
          seed = seed * 140359821u + 1u;
          noise.push_back(static_cast<float>(seed / 2147483648.0 - 1.0));
        }
        const float* ring = noise.data() + channel * taps;
        double dither = shaped.coefficients()[0] * static_cast<double>(noise.back());
        for (int j = 1; j < taps; ++j) {
          dither += shaped.coefficients()[j] * static_cast<double>(ring[taps - j]);
        }
        const float x = static_cast<float>((target - dither + 0.5) / 32767.5);
        EXPECT_EQ(q->Quantize(channel, x, 16), target > 1 ? 1 : 0)
            << "mode " << mode << ", channel " << channel << ", " << target;
      }
    }
  }
}

TEST(QuantizerTest, SameKindGivesSameSequenceAndResetRestartsIt) {
  for (int mode : kAllModes) {
    auto a = Make(mode);
    auto b = Make(mode);
    ASSERT_TRUE(a && b);
    std::vector<i32> first;
    std::vector<i32> second;
    for (int n = 0; n < 2000; ++n) {
      const int channel = n % 2;
      first.push_back(a->Quantize(channel, Signal(n), 16));
      second.push_back(b->Quantize(channel, Signal(n), 16));
    }
    EXPECT_EQ(first, second) << "mode " << mode;

    a->Reset();
    std::vector<i32> again;
    for (int n = 0; n < 2000; ++n) again.push_back(a->Quantize(n % 2, Signal(n), 16));
    EXPECT_EQ(again, first) << "mode " << mode;
  }
}

TEST(QuantizerTest, ChannelsKeepTheirOwnState) {
  // What channel 1 is fed must not change channel 0's results; only the
  // shared noise generator advances with every call.
  for (int mode : kAllModes) {
    auto a = Make(mode, 3);
    auto b = Make(mode, 3);
    ASSERT_TRUE(a && b);
    std::vector<i32> viaA;
    std::vector<i32> viaB;
    for (int n = 0; n < 1000; ++n) {
      viaA.push_back(a->Quantize(0, Signal(n), 16));
      a->Quantize(1, 0.9f, 16);
      a->Quantize(2, 0.0f, 16);
      viaB.push_back(b->Quantize(0, Signal(n), 16));
      b->Quantize(1, -0.37f * Signal(n + 500), 16);
      b->Quantize(2, 3.0f, 16);
    }
    EXPECT_EQ(viaA, viaB) << "mode " << mode;
  }
}

TEST(QuantizerTest, ResultsStayWithinTheWidth) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (int mode : kAllModes) {
    for (int bits : {8, 16, 24}) {
      const i32 top = (1 << (bits - 1)) - 1;
      const i32 bottom = -(1 << (bits - 1));
      auto q = Make(mode, 1);
      ASSERT_NE(q, nullptr);
      const std::string where = "mode " + std::to_string(mode) + ", " + std::to_string(bits);
      EXPECT_EQ(q->Quantize(0, 4.0f, bits), top) << where;
      EXPECT_EQ(q->Quantize(0, -4.0f, bits), bottom) << where;
      EXPECT_EQ(q->Quantize(0, 3e38f, bits), top) << where;
      EXPECT_EQ(q->Quantize(0, -kInf, bits), bottom) << where;
      const i32 nan = q->Quantize(0, kNaN, bits);
      EXPECT_TRUE(nan >= bottom && nan <= top) << where;
      for (int n = 0; n < 3000; ++n) {
        const i32 r = q->Quantize(0, 1.7f * Signal(n), bits);
        ASSERT_TRUE(r >= bottom && r <= top) << where << ": " << r << " at sample " << n;
      }
    }
  }
}

TEST(QuantizerTest, ErrorIsTakenBeforeLimiting) {
  // Had a clipped sample left its distance to the limit as the error, the
  // quiet samples after it would stay pinned to full scale.
  const float kLoud[] = {100.0f,
                         -100.0f,
                         1e30f,
                         -3e38f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (int mode : kAllModes) {
    for (float loud : kLoud) {
      auto q = Make(mode, 1);
      ASSERT_NE(q, nullptr);
      for (int n = 0; n < 4; ++n) q->Quantize(0, loud, 16);
      int largest = 0;
      for (int n = 0; n < 300; ++n) largest = std::max(largest, std::abs(q->Quantize(0, 0.0f, 16)));
      EXPECT_LE(largest, 64) << "mode " << mode << " after " << loud;
    }
  }
}

// Mean power per DFT bin of `signal` between `low` and `high` Hz.
double BandPower(const std::vector<double>& signal, double low, double high) {
  const int n = static_cast<int>(signal.size());
  const int first = static_cast<int>(std::ceil(low * n / kRate));
  const int last = static_cast<int>(std::floor(high * n / kRate));
  std::vector<double> cosine(n);
  std::vector<double> sine(n);
  for (int i = 0; i < n; ++i) {
    cosine[i] = std::cos(2 * kPi * i / n);
    sine[i] = std::sin(2 * kPi * i / n);
  }
  double total = 0.0;
  for (int k = first; k <= last; ++k) {
    double re = 0.0;
    double im = 0.0;
    for (int i = 0; i < n; ++i) {
      const int phase = static_cast<int>((static_cast<std::int64_t>(k) * i) % n);
      re += signal[i] * cosine[phase];
      im -= signal[i] * sine[phase];
    }
    total += re * re + im * im;
  }
  return total / (last - first + 1);
}

TEST(QuantizerTest, NoiseIsShapedAwayFromSensitiveFrequencies) {
  // A quiet 1 kHz tone on an offset, so that the sign of the samples (and
  // with it the direction of truncation) never changes.
  struct Case {
    int mode;
    double quietLow, quietHigh;  // where the kind puts little noise
    double loudLow, loudHigh;    // where it puts much more
    double minRatio;
  };
  const Case cases[] = {
      // Plain dither: the fed-back error alone is high-passed, by 1 - z^-1.
      {1, 200, 2000, 17000, 22000, 2.5},
      // Least near 3-4 kHz, little below 2 kHz, most towards 22 kHz.
      {2, 3000, 4500, 200, 1500, 3},
      {2, 200, 2000, 17000, 22000, 100},
      {3, 3000, 4500, 10000, 14000, 5},
      {4, 3000, 4500, 10000, 14000, 5},
      {5, 3000, 4500, 10000, 14000, 5},
  };
  for (const Case& c : cases) {
    auto q = Make(c.mode, 1);
    ASSERT_NE(q, nullptr);
    std::vector<double> error;
    for (int n = 0; n < 4096; ++n) {
      const float x = static_cast<float>(0.25 + 0.001 * std::sin(2 * kPi * 1000 * n / kRate));
      const double y = 32767.5 * x - 0.5;
      error.push_back(q->Quantize(0, x, 16) - y);
    }
    const double quiet = BandPower(error, c.quietLow, c.quietHigh);
    const double loud = BandPower(error, c.loudLow, c.loudHigh);
    EXPECT_GT(loud, c.minRatio * quiet) << "mode " << c.mode << ": " << loud << " vs " << quiet;
  }
}

TEST(QuantizerTest, ShapedDitherFilterFollowsTheHearingCurve) {
  struct Case {
    int mode;
    int taps;
    float step;  // Hz
  };
  const Case cases[] = {{3, 64, 22050.0f / 31}, {4, 128, 22050.0f / 63}, {5, 256, 22050.0f / 127}};
  const double kDc = 1.0 - std::pow(10.0, -2.5);  // (70 - 120) dB
  for (const Case& c : cases) {
    auto q = Make(c.mode, 2);
    ASSERT_NE(q, nullptr);
    const auto& shaped = static_cast<ShapedDitherQuantizer&>(*q);
    ASSERT_EQ(shaped.taps(), c.taps);
    EXPECT_FLOAT_EQ(shaped.step(), c.step) << "mode " << c.mode;
    const float* g = shaped.coefficients();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g) % 16, 0u);
    for (int n = 0; n < c.taps; ++n) {
      EXPECT_EQ(g[n], g[c.taps - 1 - n]) << "mode " << c.mode << ", tap " << n;
    }

    auto magnitude = [&](double f) {
      double re = 0.0;
      double im = 0.0;
      for (int n = 0; n < c.taps; ++n) {
        re += g[n] * std::cos(2 * kPi * f * n / kRate);
        im -= g[n] * std::sin(2 * kPi * f * n / kRate);
      }
      return std::sqrt(re * re + im * im);
    };
    EXPECT_NEAR(magnitude(0), kDc, 1e-5) << "mode " << c.mode;
    EXPECT_LT(magnitude(3700), 0.05) << "mode " << c.mode;
    EXPECT_NEAR(magnitude(12000), 0.944, 0.05) << "mode " << c.mode;
  }
  auto q = Make(3);
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(static_cast<ShapedDitherQuantizer&>(*q).step(), 711.29, 0.005);
}

TEST(QuantizerTest, HearingWeightInterpolatesTheCurve) {
  struct Case {
    double f;
    double weight;
  };
  const Case cases[] = {
      {0, 120},
      {15, 114.75},
      {20, 113},
      {150, 81.5},
      {3700, 70},
      {3850, 70.25},
      {24000, 140},
      {23999, 139.99625},
      {-1, 140},
      {1e9, 140},
      // The segment comes from the truncated frequency: 20.5 still uses
      // the first one.
      {20.5, 112.825},
  };
  for (const Case& c : cases) EXPECT_NEAR(HearingWeight(c.f), c.weight, 1e-9) << c.f;
}

TEST(QuantizerTest, BlockCallsGiveTheSampleBySampleResults) {
  // Whole blocks, in chunks of any size, must continue exactly the sequence
  // of single calls, including out-of-range, infinite and NaN samples.
  constexpr u32 kFrames = 3000;
  const float specials[] = {1.5f,
                            -1.5f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1e30f,
                            -1e30f,
                            0.0f,
                            -0.0f,
                            1e-9f};
  for (int channels : {1, 2, 3}) {
    std::vector<std::vector<float>> planes(channels, std::vector<float>(kFrames));
    for (int c = 0; c < channels; ++c) {
      for (u32 f = 0; f < kFrames; ++f) {
        planes[c][f] = f % 97 == 5 ? specials[(f / 97 + c) % 10] : Signal(3 * f + c);
      }
    }
    std::vector<const float*> input;
    for (auto& plane : planes) input.push_back(plane.data());
    // Each instruction set's forms of the block path (the single calls do
    // not go through them), every set this processor runs.
    int setCount = 0;
    const KernelSet* sets = RunnableKernelSets(&setCount);
    ASSERT_GE(setCount, 1);
    for (int t = 0; t < setCount; ++t) {
      const ScopedKernelSet kernels(sets[t]);
      for (int mode : kAllModes) {
        for (int bits : {8, 16, 24, 32}) {
          auto single = Make(mode, channels);
          auto block = Make(mode, channels);
          std::vector<i32> expected;
          for (u32 f = 0; f < kFrames; ++f) {
            for (int c = 0; c < channels; ++c)
              expected.push_back(single->Quantize(c, planes[c][f], bits));
          }
          std::vector<i32> actual(expected.size());
          u32 done = 0;
          for (u32 chunk = 1; done < kFrames; chunk = chunk * 3 + 1) {
            const u32 count = std::min(chunk, kFrames - done);
            block->QuantizeFrames(input.data(), done, count, channels, bits,
                                  actual.data() + done * channels);
            done += count;
          }
          ASSERT_EQ(actual, expected) << "mode " << mode << " bits " << bits << " channels "
                                      << channels << " kernels " << KernelSetName(sets[t]);
        }
      }
    }
  }
}

TEST(QuantizerTest, ModeIsProcessWide) {
  // No test leaves the mode changed, so it is still the initial one here.
  EXPECT_EQ(GetQuantizerMode(), 1);
  SetQuantizerMode(0);
  EXPECT_EQ(GetQuantizerMode(), 0);
  SetQuantizerMode(-5);
  EXPECT_EQ(GetQuantizerMode(), -5);
  SetQuantizerMode(1);
  EXPECT_EQ(GetQuantizerMode(), 1);
  // The tests' guard sets a mode and puts the one before it back.
  {
    const test::ScopedQuantizerMode outer(0);
    EXPECT_EQ(GetQuantizerMode(), 0);
    {
      const test::ScopedQuantizerMode inner(7);
      EXPECT_EQ(GetQuantizerMode(), 7);
    }
    EXPECT_EQ(GetQuantizerMode(), 0);
  }
  EXPECT_EQ(GetQuantizerMode(), 1);
}

}  // namespace
}  // namespace audio
