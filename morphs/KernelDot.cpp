#include "morphs/KernelDot.h"

#include "platform/CpuFeatures.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {
namespace {

#if AUDIO_AVX_DISPATCH
// The same eight partial sums in two 4-lane registers (sums 0-3 and 4-7),
// combined as ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), as in the
// SSE2 form. Additions and products stay separate (no FMA), so every
// result is the same bit for bit; the wider registers and the conversion
// of four floats at once only halve the instructions.
AUDIO_TARGET_AVX double KernelDotAvx(const double* kernel, const float* x, int count) {
  __m256d low = _mm256_setzero_pd();
  __m256d high = _mm256_setzero_pd();
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    low = _mm256_add_pd(
        low, _mm256_mul_pd(_mm256_loadu_pd(kernel + k), _mm256_cvtps_pd(_mm_loadu_ps(x + k))));
    high = _mm256_add_pd(high, _mm256_mul_pd(_mm256_loadu_pd(kernel + k + 4),
                                             _mm256_cvtps_pd(_mm_loadu_ps(x + k + 4))));
  }
  const __m256d pairs = _mm256_add_pd(low, high);
  const __m128d sum = _mm_add_pd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1));
  double total = _mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
  for (; k < count; ++k) total += kernel[k] * static_cast<double>(x[k]);
  return total;
}
#endif

}  // namespace

KernelDotFunction ChooseKernelDot() {
#if AUDIO_AVX_DISPATCH
  if (platform::CpuHasAvx()) return &KernelDotAvx;
#endif
  return &KernelDotSse2;
}

double KernelDot(const double* kernel, const float* x, int count) {
  static const KernelDotFunction dot = ChooseKernelDot();
  return dot(kernel, x, count);
}

double KernelDotSse2(const double* kernel, const float* x, int count) {
  int k = 0;
  double total = 0.0;
#if defined(__SSE2__)
  // Lane pairs: a holds partial sums 0 and 1, b 2 and 3, c 4 and 5, d 6 and 7.
  __m128d a = _mm_setzero_pd();
  __m128d b = _mm_setzero_pd();
  __m128d c = _mm_setzero_pd();
  __m128d d = _mm_setzero_pd();
  for (; k + 8 <= count; k += 8) {
    const __m128 low = _mm_loadu_ps(x + k);
    const __m128 high = _mm_loadu_ps(x + k + 4);
    a = _mm_add_pd(a, _mm_mul_pd(_mm_loadu_pd(kernel + k), _mm_cvtps_pd(low)));
    b = _mm_add_pd(b,
                   _mm_mul_pd(_mm_loadu_pd(kernel + k + 2), _mm_cvtps_pd(_mm_movehl_ps(low, low))));
    c = _mm_add_pd(c, _mm_mul_pd(_mm_loadu_pd(kernel + k + 4), _mm_cvtps_pd(high)));
    d = _mm_add_pd(
        d, _mm_mul_pd(_mm_loadu_pd(kernel + k + 6), _mm_cvtps_pd(_mm_movehl_ps(high, high))));
  }
  const __m128d sum = _mm_add_pd(_mm_add_pd(a, c), _mm_add_pd(b, d));
  total = _mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
#else
  double s[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (; k + 8 <= count; k += 8) {
    for (int j = 0; j < 8; ++j) s[j] += kernel[k + j] * static_cast<double>(x[k + j]);
  }
  total = ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
#endif
  for (; k < count; ++k) total += kernel[k] * static_cast<double>(x[k]);
  return total;
}

}  // namespace audio
