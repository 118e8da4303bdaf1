// The 32-point DCT-II of the synthesis filter bank's matrixing, written once
// for any lane type: a double (one time slot) or a vector of doubles (one
// slot per lane). Each lane takes the scalar's operations in the scalar's
// order, so every form gives the same bits.
#pragma once

#include "core/Types.h"
#include "platform/CpuFeatures.h"

namespace audio::kernels {

// 1 / (2 cos((2k + 1) pi / 2N)), k < N / 2, for each size N of Lee's split.
struct SubbandDctFactors {
  double f32[16];
  double f16[8];
  double f8[4];
  double f4[2];
  double f2[1];

  static const SubbandDctFactors& Get();

  template <int N>
  const double* For() const {
    if constexpr (N == 32) return f32;
    if constexpr (N == 16) return f16;
    if constexpr (N == 8) return f8;
    if constexpr (N == 4) return f4;
    return f2;
  }
};

// out[j] = sum_k in[k] cos(j (2k + 1) pi / 2N), N = 2^m, by Lee's recursive
// split (about 80 multiplications for N = 32 instead of 1024). Inlined
// whole, so that the halves stay in registers instead of passing through
// memory at every level.
template <int N, typename Lanes>
AUDIO_ALWAYS_INLINE void SubbandDct(const Lanes* in, Lanes* out, const SubbandDctFactors& factors) {
  if constexpr (N == 1) {
    out[0] = in[0];
  } else {
    Lanes even[N / 2];
    Lanes odd[N / 2];
    const double* f = factors.For<N>();
    for (int k = 0; k < N / 2; ++k) {
      const Lanes a = in[k];
      const Lanes b = in[N - 1 - k];
      even[k] = a + b;
      odd[k] = (a - b) * f[k];
    }
    Lanes evenOut[N / 2];
    Lanes oddOut[N / 2];
    SubbandDct<N / 2>(even, evenOut, factors);
    SubbandDct<N / 2>(odd, oddOut, factors);
    for (int m = 0; m + 1 < N / 2; ++m) {
      out[2 * m] = evenOut[m];
      out[2 * m + 1] = oddOut[m] + oddOut[m + 1];
    }
    // The last odd output adds a zero, which turns -0 into +0.
    out[N - 2] = evenOut[N / 2 - 1];
    out[N - 1] = oddOut[N / 2 - 1] + 0.0;
  }
}

}  // namespace audio::kernels
