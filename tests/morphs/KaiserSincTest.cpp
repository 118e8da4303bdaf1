#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "morphs/KaiserSinc.h"

namespace audio::test {
namespace {

TEST(KaiserSinc, BesselI0MatchesKnownValues) {
  const struct {
    double z;
    double expected;
  } cases[] = {
      {0.0, 1.0},
      {1.0, 1.2660658777520083},
      {7.5, 268.16131151518936},
      {14.0, 129418.56270064856},
  };
  for (const auto& c : cases) EXPECT_NEAR(BesselI0(c.z), c.expected, c.expected * 1e-14) << c.z;
}

TEST(KaiserSinc, WingStartsAtTheBandFactorAndEndsInZero) {
  const int size = 17 * kSincTableResolution;  // 35 taps
  std::vector<double> table(size + 1, -99.0);
  FillKaiserSincTable(table.data(), size, 0.86, 7.5);
  EXPECT_EQ(table[0], 0.86);
  EXPECT_EQ(table[size], 0.0);
  // The window has fallen to 1 / I0(beta) at the last entry.
  const double w = (size - 1) * 3.1415926535897922 / kSincTableResolution;
  EXPECT_NEAR(table[size - 1], std::sin(w * 0.86) / w / BesselI0(7.5), 1e-18);
  // The main lobe's first zero lies at 1 / 0.86 input samples.
  const int zero = static_cast<int>(kSincTableResolution / 0.86);
  EXPECT_GT(table[zero - 1], 0.0);
  EXPECT_LT(table[zero + 1], 0.0);
  // Sampled at whole input samples, a full-band sinc is zero away from 0.
  std::vector<double> full(size + 1);
  FillKaiserSincTable(full.data(), size, 1.0, 9.0);
  for (int i = 1; i < 17; ++i) EXPECT_NEAR(full[i * kSincTableResolution], 0.0, 1e-15) << i;
}

}  // namespace
}  // namespace audio::test
