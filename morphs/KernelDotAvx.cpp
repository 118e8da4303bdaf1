// The AVX forms of the resampler's dot products, for x86-64 processors that
// have it. Each adds the same terms in the same order as its baseline form,
// with products and additions kept apart (no FMA).
#include "morphs/KernelDot.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>

namespace audio::kernels {
namespace {

// The baseline's eight partial sums in two 4-lane registers (sums 0-3 and
// 4-7), combined as ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)).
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

// Two products as KernelDotAvx computes each, interleaved: four chains of
// additions instead of two.
AUDIO_TARGET_AVX void KernelDot2Avx(const double* kernelA, const float* xA, const double* kernelB,
                                    const float* xB, int count, double* out) {
  __m256d lowA = _mm256_setzero_pd();
  __m256d highA = _mm256_setzero_pd();
  __m256d lowB = _mm256_setzero_pd();
  __m256d highB = _mm256_setzero_pd();
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    lowA = _mm256_add_pd(
        lowA, _mm256_mul_pd(_mm256_loadu_pd(kernelA + k), _mm256_cvtps_pd(_mm_loadu_ps(xA + k))));
    lowB = _mm256_add_pd(
        lowB, _mm256_mul_pd(_mm256_loadu_pd(kernelB + k), _mm256_cvtps_pd(_mm_loadu_ps(xB + k))));
    highA = _mm256_add_pd(highA, _mm256_mul_pd(_mm256_loadu_pd(kernelA + k + 4),
                                               _mm256_cvtps_pd(_mm_loadu_ps(xA + k + 4))));
    highB = _mm256_add_pd(highB, _mm256_mul_pd(_mm256_loadu_pd(kernelB + k + 4),
                                               _mm256_cvtps_pd(_mm_loadu_ps(xB + k + 4))));
  }
  const __m256d pairsA = _mm256_add_pd(lowA, highA);
  const __m256d pairsB = _mm256_add_pd(lowB, highB);
  const __m128d sumA = _mm_add_pd(_mm256_castpd256_pd128(pairsA), _mm256_extractf128_pd(pairsA, 1));
  const __m128d sumB = _mm_add_pd(_mm256_castpd256_pd128(pairsB), _mm256_extractf128_pd(pairsB, 1));
  double totalA = _mm_cvtsd_f64(sumA) + _mm_cvtsd_f64(_mm_unpackhi_pd(sumA, sumA));
  double totalB = _mm_cvtsd_f64(sumB) + _mm_cvtsd_f64(_mm_unpackhi_pd(sumB, sumB));
  for (int j = k; j < count; ++j) totalA += kernelA[j] * static_cast<double>(xA[j]);
  for (int j = k; j < count; ++j) totalB += kernelB[j] * static_cast<double>(xB[j]);
  out[0] = totalA;
  out[1] = totalB;
}

}  // namespace

void UseWiderResamplerForms(KernelSet set, ResamplerKernelTable* table) {
  if (set != KernelSet::kAvx) return;
  table->kernelDot = &KernelDotAvx;
  table->kernelDot2 = &KernelDot2Avx;
}

}  // namespace audio::kernels

#endif  // AUDIO_AVX_DISPATCH
