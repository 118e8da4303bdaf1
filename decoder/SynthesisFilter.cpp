#include "decoder/SynthesisFilter.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Kernels.h"
#include "decoder/SynthesisWindow.h"
#include "platform/CpuFeatures.h"

namespace audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The matrixing V[i] = sum_k s[k] cos((16 + i)(2k + 1) pi / 64), i = 0..63,
// takes only 32 distinct values up to sign: those of the 32-point DCT-II
// C[j] = sum_k s[k] cos(j (2k + 1) pi / 64). C is computed with Lee's
// recursive split, about 80 multiplications instead of 2048.
struct DctFactors {
  // 1 / (2 cos((2k + 1) pi / 2N)), k < N / 2, for each size N of the split.
  double f32[16];
  double f16[8];
  double f8[4];
  double f4[2];
  double f2[1];

  DctFactors() {
    Fill(f32, 32);
    Fill(f16, 16);
    Fill(f8, 8);
    Fill(f4, 4);
    Fill(f2, 2);
  }
  static void Fill(double* f, int n) {
    for (int k = 0; k < n / 2; ++k) f[k] = 0.5 / std::cos((2 * k + 1) * kPi / (2 * n));
  }
  const double* For(int n) const {
    switch (n) {
      case 32:
        return f32;
      case 16:
        return f16;
      case 8:
        return f8;
      case 4:
        return f4;
      default:
        return f2;
    }
  }
};

const DctFactors& Factors() {
  static const DctFactors factors;
  return factors;
}

// DCT-II of N = 2^m values: out[j] = sum_k in[k] cos(j (2k + 1) pi / 2N).
// The whole recursion is inlined into one body, where the compiler keeps the
// halves in registers instead of passing arrays through memory to a call per
// level; the operations and their order stay those written here.
template <int N>
AUDIO_ALWAYS_INLINE void Dct(const double* in, double* out, const DctFactors& factors) {
  double even[N / 2];
  double odd[N / 2];
  const double* f = factors.For(N);
  for (int k = 0; k < N / 2; ++k) {
    const double a = in[k];
    const double b = in[N - 1 - k];
    even[k] = a + b;
    odd[k] = (a - b) * f[k];
  }
  double evenOut[N / 2];
  double oddOut[N / 2];
  Dct<N / 2>(even, evenOut, factors);
  Dct<N / 2>(odd, oddOut, factors);
  for (int m = 0; m < N / 2; ++m) {
    out[2 * m] = evenOut[m];
    out[2 * m + 1] = oddOut[m] + (m + 1 < N / 2 ? oddOut[m + 1] : 0.0);
  }
}

template <>
AUDIO_ALWAYS_INLINE void Dct<1>(const double* in, double* out, const DctFactors&) {
  out[0] = in[0];
}

// Window coefficients at single precision, as the filterbank defines them.
struct Window {
  double d[512];
  Window() {
    for (int i = 0; i < 512; ++i)
      d[i] = static_cast<double>(static_cast<float>(kSynthesisWindow[i]));
  }
};

const Window& SynthesisWindowTable() {
  static const Window window;
  return window;
}

}  // namespace

void SumWindowTapsBaseline(const double* const* rows, const double* d, double* sums) {
  BaselineKernels().sumWindowTaps(rows, d, sums);
}

void SumWindowTaps(const double* const* rows, const double* d, double* sums) {
  ActiveKernels().sumWindowTaps(rows, d, sums);
}

void SynthesisFilter::Reset() {
  offset_ = 64;
  std::memset(history_, 0, sizeof(history_));
}

void SynthesisFilter::Synthesize(const double* subbands, float* out) {
  const DctFactors& factors = Factors();
  const double* d = SynthesisWindowTable().d;

  offset_ = (offset_ - 64) & 1023;
  double c[32];
  Dct<32>(subbands, c, factors);
  double* v = history_ + offset_;
  for (int i = 0; i < 16; ++i) v[i] = c[16 + i];
  v[16] = 0.0;
  for (int i = 17; i < 32; ++i) v[i] = -c[48 - i];
  for (int i = 32; i < 48; ++i) v[i] = -c[48 - i];
  for (int i = 48; i < 64; ++i) v[i] = -c[i - 48];

  // Each output sums 16 taps, one from every other 32-value half of the
  // history blocks; the bases are multiples of 32, so a tap row never wraps.
  const double* rows[16];
  for (int i = 0; i < 16; ++i) {
    rows[i] = history_ + ((offset_ + 32 * i + 64 * ((i + 1) / 2)) & 1023);
  }
  double sums[32];
  ActiveKernels().sumWindowTaps(rows, d, sums);
  // Clipped to full scale, NaN to -1: min(1, sum) keeps a NaN, and
  // max(that, -1) turns it into -1. SSE2's minpd and maxpd are exactly
  // (a < b ? a : b) and (a > b ? a : b), so the vector form gives the bytes
  // of the scalar one without its branches.
#if defined(__SSE2__)
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d minusOne = _mm_set1_pd(-1.0);
  for (int j = 0; j < 32; j += 4) {
    const __m128d low = _mm_max_pd(_mm_min_pd(one, _mm_loadu_pd(sums + j)), minusOne);
    const __m128d high = _mm_max_pd(_mm_min_pd(one, _mm_loadu_pd(sums + j + 2)), minusOne);
    _mm_storeu_ps(out + j, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
  }
#else
  for (int j = 0; j < 32; ++j) {
    const double upper = 1.0 < sums[j] ? 1.0 : sums[j];
    out[j] = static_cast<float>(upper > -1.0 ? upper : -1.0);
  }
#endif
}

}  // namespace audio
