// The resampler's dot product: its partial sums are combined in one fixed
// order, so that every build gives the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/KernelSet.h"
#include "morphs/KernelDot.h"

namespace audio {
namespace {

// The documented order: eight running sums over k mod 8, combined as
// ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), then the remainder.
double ReferenceDot(const double* kernel, const float* x, int count) {
  double s[8] = {};
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    for (int j = 0; j < 8; ++j) s[j] += kernel[k + j] * static_cast<double>(x[k + j]);
  }
  double total = ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
  for (; k < count; ++k) total += kernel[k] * static_cast<double>(x[k]);
  return total;
}

std::uint64_t Bits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

TEST(KernelDot, MatchesTheFixedSummationOrderBitForBit) {
  // Values of mixed sign and magnitude, so that a different order of the
  // additions would round differently.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
  };
  std::vector<double> kernel(300);
  std::vector<float> x(301);
  for (double& w : kernel) w = next() * (1 << (seed % 20));
  for (float& v : x) v = static_cast<float>(next() / (1 << (seed % 12)));
  int differentFromSerial = 0;
  for (int count = 0; count <= 300; ++count) {
    // Unaligned input and kernel start as the resampler's windows have.
    const double expected = ReferenceDot(kernel.data(), x.data() + 1, count);
    // KernelDot may take a wider form than the two-lane one; both must agree.
    ASSERT_EQ(Bits(KernelDot(kernel.data(), x.data() + 1, count)), Bits(expected)) << count;
    ASSERT_EQ(Bits(KernelDotSse2(kernel.data(), x.data() + 1, count)), Bits(expected)) << count;
    double serial = 0.0;
    for (int k = 0; k < count; ++k) serial += kernel[k] * static_cast<double>(x[k + 1]);
    if (Bits(serial) != Bits(expected)) ++differentFromSerial;
  }
  // The data is chosen so that the order matters, or the test proves nothing.
  EXPECT_GT(differentFromSerial, 100);
}

// The paired form gives each product's own value, in every kernel table,
// whatever the two kernels and inputs.
TEST(KernelDot, PairsGiveTheValuesOfSingleProducts) {
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
  };
  std::vector<double> kernelA(300);
  std::vector<double> kernelB(300);
  std::vector<float> x(310);
  for (double& w : kernelA) w = next() * (1 << (seed % 20));
  for (double& w : kernelB) w = next() * (1 << (seed % 20));
  for (float& v : x) v = static_cast<float>(next() / (1 << (seed % 12)));
  for (const KernelSet set : {KernelSet::kBaseline, BestKernelSet()}) {
    const ResamplerKernelTable* table = &ResamplerKernels(set);
    for (int count = 0; count <= 300; count += (count < 20 ? 1 : 7)) {
      // Lengths apart by up to two blocks and a few terms either way, as
      // two phases of one resampler have.
      for (const int other : {count, count + 1, count - 3, count + 8, count - 9, count + 17}) {
        if (other < 0 || other > 300) continue;
        double pair[2];
        // Overlapping inputs, as two frames of one channel have.
        table->kernelDot2(kernelA.data(), x.data() + 1, count, kernelB.data(), x.data() + 3, other,
                          pair);
        ASSERT_EQ(Bits(pair[0]), Bits(ReferenceDot(kernelA.data(), x.data() + 1, count)))
            << KernelSetName(set) << " " << count << " " << other;
        ASSERT_EQ(Bits(pair[1]), Bits(ReferenceDot(kernelB.data(), x.data() + 3, other)))
            << KernelSetName(set) << " " << count << " " << other;
      }
    }
  }
}

TEST(KernelDot, EmptyAndShortKernels) {
  const double kernel[3] = {0.5, -0.25, 2.0};
  const float x[3] = {2.0f, 4.0f, 0.125f};
  EXPECT_EQ(KernelDot(kernel, x, 0), 0.0);
  EXPECT_EQ(KernelDot(kernel, x, 1), 1.0);
  EXPECT_EQ(KernelDot(kernel, x, 3), 0.25);
}

}  // namespace
}  // namespace audio
