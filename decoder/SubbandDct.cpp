/*
 * Builds the DCT factor table once, on the first call of Get, filling every size from 32 down to
 * 2.
 */
#include "decoder/SubbandDct.h"

#include <cmath>

namespace audio::kernels {
namespace {

constexpr double kPi = 3.14159265358979323846;

void Fill(double* f, int n) {
  // For n = 2 the only entry is 0.5 / cos(pi / 4).
  for (int k = 0; k < n / 2; ++k) f[k] = 0.5 / std::cos((2 * k + 1) * kPi / (2 * n));
}

SubbandDctFactors MakeFactors() {
  SubbandDctFactors factors;
  Fill(factors.f32, 32);
  Fill(factors.f16, 16);
  Fill(factors.f8, 8);
  Fill(factors.f4, 4);
  Fill(factors.f2, 2);
  return factors;
}

}  // namespace

const SubbandDctFactors& SubbandDctFactors::Get() {
  static const SubbandDctFactors factors = MakeFactors();
  return factors;
}

}  // namespace audio::kernels
