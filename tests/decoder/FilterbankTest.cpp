// The fast synthesis and hybrid filterbanks against the direct sums that
// define them, plus their edge behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/KernelSet.h"
#include "decoder/DecoderKernels.h"
#include "decoder/HybridFilter.h"
#include "decoder/SubbandDct.h"
#include "decoder/SynthesisFilter.h"
#include "decoder/SynthesisWindow.h"

namespace audio::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Matrixing into a 1024-value history and windowing, term by term.
class DirectSynthesis {
 public:
  DirectSynthesis() {
    for (int i = 0; i < 64; ++i) {
      for (int k = 0; k < 32; ++k) {
        n_[i][k] = static_cast<float>(std::cos((16 + i) * (2 * k + 1) * kPi / 64));
      }
    }
    for (int i = 0; i < 512; ++i) d_[i] = static_cast<float>(kSynthesisWindow[i]);
  }
  void Synthesize(const double* s, double* out) {
    offset_ = (offset_ - 64) & 1023;
    for (int i = 0; i < 64; ++i) {
      double sum = 0.0;
      for (int k = 0; k < 32; ++k) sum += s[k] * n_[i][k];
      v_[offset_ + i] = sum;
    }
    for (int j = 0; j < 32; ++j) {
      double sum = 0.0;
      for (int i = 0; i < 16; ++i) {
        sum += d_[32 * i + j] * v_[(offset_ + 32 * i + j + 64 * ((i + 1) / 2)) & 1023];
      }
      out[j] = sum;
    }
  }

 private:
  double n_[64][32];
  double d_[512];
  double v_[1024] = {};
  unsigned offset_ = 64;
};

TEST(Synthesis, MatchesTheDirectSums) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> amplitude(-0.05, 0.05);
  SynthesisFilter fast;
  DirectSynthesis direct;
  double worst = 0.0;
  for (int slot = 0; slot < 200; ++slot) {
    double s[32];
    for (double& x : s) x = amplitude(rng);
    float out[32];
    double expected[32];
    fast.Synthesize(s, out);
    direct.Synthesize(s, expected);
    for (int j = 0; j < 32; ++j) worst = std::max(worst, std::fabs(out[j] - expected[j]));
  }
  // Well below a 16-bit step; the float output itself rounds at 6e-8.
  EXPECT_LT(worst, 2e-7);
}

// The window step may run wider on this processor (AVX); its sums must be
// those of the baseline form bit for bit, or the Linux and Windows builds
// would write different bytes.
TEST(Synthesis, WindowStepGivesTheBaselineBitsOnThisProcessor) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> history(1024);
  std::vector<double> window(512);
  for (int trial = 0; trial < 50; ++trial) {
    // Magnitudes spread over many octaves, so that any other order of the
    // additions would round differently.
    for (double& h : history) h = value(rng) * std::ldexp(1.0, static_cast<int>(rng() % 30) - 15);
    for (double& w : window) w = value(rng) * std::ldexp(1.0, static_cast<int>(rng() % 20) - 10);
    const double* rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = history.data() + 64 * i + 2 * (trial % 16);
    double baseline[32];
    SumWindowTapsBaseline(rows, window.data(), baseline);
    int setCount = 0;
    const KernelSet* sets = RunnableKernelSets(&setCount);
    for (int t = 0; t < setCount; ++t) {
      double wide[32];
      DecoderKernels(sets[t]).sumWindowTaps(rows, window.data(), wide);
      for (int j = 0; j < 32; ++j) {
        ASSERT_EQ(std::memcmp(&wide[j], &baseline[j], sizeof(double)), 0)
            << KernelSetName(sets[t]) << " trial " << trial << " output " << j;
      }
    }
    double active[32];
    SumWindowTaps(rows, window.data(), active);
    ASSERT_EQ(std::memcmp(active, baseline, sizeof(active)), 0) << trial;
  }
}

// Slots whose values span many octaves and signs, with exact zeros, so that
// any other order of operations would round differently somewhere.
std::vector<double> SpreadSlots(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> slots(32 * static_cast<std::size_t>(count));
  for (double& x : slots) {
    x = rng() % 11 == 0 ? 0.0 : value(rng) * std::ldexp(1.0, static_cast<int>(rng() % 40) - 20);
  }
  return slots;
}

// The matrixing's DCT runs several slots side by side (two lanes in the
// baseline form, four with AVX); every slot must get the bits of the scalar
// recursion, whatever its place in a group or among the slots left over.
TEST(Synthesis, SlotDctFormsGiveTheScalarBits) {
  const kernels::SubbandDctFactors& factors = kernels::SubbandDctFactors::Get();
  for (const int count : {1, 2, 3, 4, 5, 7, 8, 18, 36}) {
    const std::vector<double> slots = SpreadSlots(count, 100u + static_cast<unsigned>(count));
    const auto* in = reinterpret_cast<const double(*)[32]>(slots.data());
    std::vector<double> scalar(slots.size());
    for (int t = 0; t < count; ++t) kernels::SubbandDct<32>(in[t], &scalar[32 * t], factors);
    int setCount = 0;
    const KernelSet* sets = RunnableKernelSets(&setCount);
    for (int t = 0; t < setCount; ++t) {
      std::vector<double> lanes(slots.size(), 1.0);
      DecoderKernels(sets[t]).subbandDct(in, count, reinterpret_cast<double(*)[32]>(lanes.data()));
      ASSERT_EQ(std::memcmp(lanes.data(), scalar.data(), sizeof(double) * scalar.size()), 0)
          << KernelSetName(sets[t]) << " with " << count << " slots";
    }
  }
}

// A run of slots at once (past the filter's own batch size) gives the bytes
// of the same slots one at a time.
TEST(Synthesis, SlotsAtOnceMatchOneAtATime) {
  constexpr int kSlots = 40;
  std::vector<double> slots = SpreadSlots(kSlots, 7);
  for (double& x : slots) x = std::fmod(x, 0.05);
  SynthesisFilter together;
  SynthesisFilter apart;
  std::vector<float> once(32 * kSlots);
  std::vector<float> single(32 * kSlots);
  for (int pass = 0; pass < 2; ++pass) {
    together.SynthesizeSlots(reinterpret_cast<const double(*)[32]>(slots.data()), kSlots,
                             once.data());
    for (int t = 0; t < kSlots; ++t) apart.Synthesize(&slots[32 * t], &single[32 * t]);
    ASSERT_EQ(std::memcmp(once.data(), single.data(), sizeof(float) * once.size()), 0) << pass;
  }
  EXPECT_TRUE(std::any_of(once.begin(), once.end(), [](float x) { return x != 0.0f; }));
}

TEST(Synthesis, SilenceClippingAndRestart) {
  SynthesisFilter filter;
  const double zeros[32] = {};
  float out[32];
  filter.Synthesize(zeros, out);
  EXPECT_TRUE(std::all_of(out, out + 32, [](float x) { return x == 0.0f; }));

  // A full-scale square in every subband drives the output far past 1.
  double loud[32];
  for (int k = 0; k < 32; ++k) loud[k] = k % 2 ? -40.0 : 40.0;
  std::vector<float> first;
  for (int slot = 0; slot < 20; ++slot) {
    filter.Synthesize(loud, out);
    first.insert(first.end(), out, out + 32);
  }
  EXPECT_TRUE(
      std::all_of(first.begin(), first.end(), [](float x) { return x >= -1.0f && x <= 1.0f; }));
  EXPECT_NE(std::find(first.begin(), first.end(), 1.0f), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), -1.0f), first.end());

  filter.Reset();
  filter.Synthesize(zeros, out);
  EXPECT_TRUE(std::all_of(out, out + 32, [](float x) { return x == 0.0f; }));

  // A value that is no number reaches the outputs of its slot (all but the
  // one whose newest tap is fixed at 0) as -1, never as a NaN for the stages
  // after.
  double broken[32] = {};
  broken[5] = std::nan("");
  filter.Synthesize(broken, out);
  EXPECT_EQ(std::count(out, out + 32, -1.0f), 31);
  EXPECT_TRUE(std::none_of(out, out + 32, [](float x) { return std::isnan(x); }));
}

// The hybrid filter as its definition reads: alias reduction, 36 x 18 IMDCT
// with the block window, frequency inversion, overlap-add.
void DirectHybrid(const GranuleInfo& gi, std::vector<double> v, double (*overlap)[18],
                  double (*rows)[32]) {
  const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  int boundaries = gi.blockType == 2 ? (gi.mixedBlock ? 1 : 0) : gi.maxSubband - 1;
  for (int s = 0; s < boundaries; ++s) {
    for (int i = 0; i < 8; ++i) {
      const double cs = 1 / std::sqrt(1 + c[i] * c[i]), ca = c[i] / std::sqrt(1 + c[i] * c[i]);
      const double a = v[18 * s + 17 - i], b = v[18 * s + 18 + i];
      v[18 * s + 17 - i] = a * cs - b * ca;
      v[18 * s + 18 + i] = b * cs + a * ca;
    }
  }
  const auto window = [](int t, int k) {
    const double w0 = std::sin(kPi / 36 * (k + 0.5));
    switch (t) {
      case 1:
        return k < 18 ? w0 : k < 24 ? 1.0 : k < 30 ? std::sin(kPi / 12 * (k - 18 + 0.5)) : 0.0;
      case 3:
        return k < 6 ? 0.0 : k < 12 ? std::sin(kPi / 12 * (k - 6 + 0.5)) : k < 18 ? 1.0 : w0;
      case 2:
        return k < 12 ? std::sin(kPi / 12 * (k + 0.5)) : 0.0;
      default:
        return w0;
    }
  };
  for (int s = 0; s < 32; ++s) {
    const int t = gi.mixedBlock && s < 2 ? 0 : static_cast<int>(gi.blockType);
    double raw[36] = {};
    if (s < gi.maxSubband) {
      const auto sign = [s](int k) { return (s & 1) && (k & 1) ? -1.0 : 1.0; };
      if (t != 2) {
        for (int k = 0; k < 36; ++k) {
          double sum = 0.0;
          for (int m = 0; m < 18; ++m) {
            sum += v[18 * s + m] * std::cos(kPi / 72 * (2 * k + 1 + 18) * (2 * m + 1));
          }
          raw[k] = sign(k) * window(t, k) * sum;
        }
      } else {
        for (int w = 0; w < 3; ++w) {
          for (int i = 0; i < 12; ++i) {
            double sum = 0.0;
            for (int m = 0; m < 6; ++m) {
              sum += v[18 * s + w + 3 * m] * std::cos(kPi / 24 * (2 * i + 1 + 6) * (2 * m + 1));
            }
            raw[6 + 6 * w + i] += sign(i) * window(2, i) * sum;
          }
        }
      }
    }
    for (int r = 0; r < 18; ++r) {
      rows[r][s] = raw[r] + overlap[s][r];
      overlap[s][r] = raw[18 + r];
    }
  }
}

TEST(HybridFilter, MatchesTheDirectDefinition) {
  struct Case {
    u32 blockType;
    bool mixed;
    i32 maxSubband;
  };
  const Case cases[] = {{0, false, 32}, {1, false, 32}, {2, false, 32}, {3, false, 32},
                        {2, true, 32},  {0, false, 7},  {2, false, 5},  {2, true, 1}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "block " << c.blockType << " mixed " << c.mixed << " maxb " << c.maxSubband);
    GranuleInfo gi;
    gi.blockType = c.blockType;
    gi.mixedBlock = c.mixed;
    gi.maxSubband = c.maxSubband;
    double overlapFast[32][18], overlapDirect[32][18];
    for (int s = 0; s < 32; ++s) {
      for (int r = 0; r < 18; ++r) overlapFast[s][r] = overlapDirect[s][r] = value(rng);
    }
    // Two granules, so that the stored overlap is checked too.
    for (int granule = 0; granule < 2; ++granule) {
      std::vector<double> v(576, 0.0);
      for (int i = 0; i < 18 * c.maxSubband; ++i) v[static_cast<std::size_t>(i)] = value(rng);
      std::vector<double> fastValues = v;
      double fast[18][32], direct[18][32];
      HybridFilter(gi, fastValues.data(), overlapFast, fast);
      DirectHybrid(gi, v, overlapDirect, direct);
      for (int r = 0; r < 18; ++r) {
        for (int s = 0; s < 32; ++s) ASSERT_NEAR(fast[r][s], direct[r][s], 1e-12) << r << "," << s;
      }
    }
    // Subbands from maxb on gave out the old overlap once and now hold zeros.
    for (int s = c.maxSubband; s < 32; ++s) {
      for (int r = 0; r < 18; ++r) ASSERT_EQ(overlapFast[s][r], 0.0);
    }
  }
}

// The long blocks may run wider on this processor (AVX); outputs and carried
// overlap must be the baseline's bit for bit, on every block type and window
// parity, granule after granule.
TEST(HybridFilter, GivesTheBaselineBitsOnThisProcessor) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Values from line `zeroFrom` on are zeros, as the bands above the last
  // coded one are: whole subbands of them, and one partly.
  const struct {
    u32 blockType;
    bool mixed;
    i32 maxSubband;
    int zeroFrom;
  } cases[] = {{0, false, 32, 576},         {1, false, 32, 576},     {3, false, 32, 576},
               {2, true, 32, 576},          {2, false, 32, 576},     {0, false, 27, 576},
               {0, false, 32, 18 * 21 + 5}, {3, false, 30, 18 * 10}, {1, true, 32, 18 * 25},
               {2, false, 32, 18 * 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "block " << c.blockType << " mixed " << c.mixed << " maxb "
                                      << c.maxSubband << " zeros from " << c.zeroFrom);
    GranuleInfo gi;
    gi.blockType = c.blockType;
    gi.mixedBlock = c.mixed;
    gi.maxSubband = c.maxSubband;
    double overlapWide[32][18];
    double overlapBaseline[32][18];
    for (int s = 0; s < 32; ++s) {
      for (int r = 0; r < 18; ++r) overlapWide[s][r] = overlapBaseline[s][r] = value(rng);
    }
    for (int granule = 0; granule < 3; ++granule) {
      std::vector<double> v(576);
      // Magnitudes over many octaves, so that another order would round
      // differently.
      for (double& x : v) x = value(rng) * std::ldexp(1.0, static_cast<int>(rng() % 24) - 12);
      for (std::size_t i = static_cast<std::size_t>(c.zeroFrom); i < v.size(); ++i) {
        v[i] = i % 2 != 0 ? -0.0 : 0.0;
      }
      std::vector<double> wideValues = v;
      double wide[18][32];
      double baseline[18][32];
      HybridFilter(gi, wideValues.data(), overlapWide, wide);
      HybridFilterBaseline(gi, v.data(), overlapBaseline, baseline);
      ASSERT_EQ(std::memcmp(wide, baseline, sizeof wide), 0) << "granule " << granule;
      ASSERT_EQ(std::memcmp(overlapWide, overlapBaseline, sizeof overlapWide), 0)
          << "granule " << granule;
    }
  }
}

// Subbands of zeros above the last nonzero value skip the transform; their
// outputs and carries must be the bits of transforming them. One nonzero
// value in the last line of subband 31 (out of the alias butterflies' reach)
// makes the filter transform subbands 20 to 30; without it they are skipped.
TEST(HybridFilter, SubbandsOfZerosGiveTheBitsOfTheirTransform) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const u32 blockType : {0u, 1u, 3u}) {
    for (const bool baseline : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "block " << blockType << " baseline " << baseline);
      GranuleInfo gi;
      gi.blockType = blockType;
      gi.mixedBlock = false;
      gi.maxSubband = 32;
      double overlap[2][32][18];
      for (int s = 0; s < 32; ++s) {
        for (int r = 0; r < 18; ++r) overlap[0][s][r] = overlap[1][s][r] = value(rng);
      }
      std::vector<double> v(576, 0.0);
      for (int i = 0; i < 18 * 20; ++i) v[static_cast<std::size_t>(i)] = value(rng);
      for (int i = 18 * 20; i < 576; i += 3) v[static_cast<std::size_t>(i)] = -0.0;
      double rows[2][18][32];
      for (int run = 0; run < 2; ++run) {
        std::vector<double> values = v;
        values[575] = run == 0 ? 0.5 : 0.0;
        if (baseline) {
          HybridFilterBaseline(gi, values.data(), overlap[run], rows[run]);
        } else {
          HybridFilter(gi, values.data(), overlap[run], rows[run]);
        }
      }
      for (int s = 0; s < 31; ++s) {
        for (int r = 0; r < 18; ++r) {
          ASSERT_EQ(std::memcmp(&rows[0][r][s], &rows[1][r][s], sizeof(double)), 0)
              << r << "," << s;
        }
        ASSERT_EQ(std::memcmp(overlap[0][s], overlap[1][s], sizeof overlap[0][s]), 0) << s;
      }
    }
  }
}

}  // namespace
}  // namespace audio::test
