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

// Eight more terms of one product into its two partial-sum registers.
AUDIO_TARGET_AVX inline void AddBlock(const double* kernel, const float* x, __m256d* low,
                                      __m256d* high) {
  *low =
      _mm256_add_pd(*low, _mm256_mul_pd(_mm256_loadu_pd(kernel), _mm256_cvtps_pd(_mm_loadu_ps(x))));
  *high = _mm256_add_pd(
      *high, _mm256_mul_pd(_mm256_loadu_pd(kernel + 4), _mm256_cvtps_pd(_mm_loadu_ps(x + 4))));
}

// KernelDotAvx's combination of the partial sums and its remaining terms.
AUDIO_TARGET_AVX inline double Finish(__m256d low, __m256d high, const double* kernel,
                                      const float* x, int from, int count) {
  const __m256d pairs = _mm256_add_pd(low, high);
  const __m128d sum = _mm_add_pd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1));
  double total = _mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
  for (int k = from; k < count; ++k) total += kernel[k] * static_cast<double>(x[k]);
  return total;
}

// Two products as KernelDotAvx computes each, interleaved while both have
// blocks of eight left: four chains of additions instead of two. The longer
// one finishes its blocks alone.
AUDIO_TARGET_AVX void KernelDot2Avx(const double* kernelA, const float* xA, int countA,
                                    const double* kernelB, const float* xB, int countB,
                                    double* out) {
  __m256d lowA = _mm256_setzero_pd();
  __m256d highA = _mm256_setzero_pd();
  __m256d lowB = _mm256_setzero_pd();
  __m256d highB = _mm256_setzero_pd();
  const int blocksA = countA / 8 * 8;
  const int blocksB = countB / 8 * 8;
  const int both = blocksA < blocksB ? blocksA : blocksB;
  int k = 0;
  for (; k < both; k += 8) {
    AddBlock(kernelA + k, xA + k, &lowA, &highA);
    AddBlock(kernelB + k, xB + k, &lowB, &highB);
  }
  for (int j = k; j < blocksA; j += 8) AddBlock(kernelA + j, xA + j, &lowA, &highA);
  for (int j = k; j < blocksB; j += 8) AddBlock(kernelB + j, xB + j, &lowB, &highB);
  out[0] = Finish(lowA, highA, kernelA, xA, blocksA, countA);
  out[1] = Finish(lowB, highB, kernelB, xB, blocksB, countB);
}

}  // namespace

void UseWiderResamplerForms(KernelSet set, ResamplerKernelTable* table) {
  if (set != KernelSet::kAvx) return;
  table->kernelDot = &KernelDotAvx;
  table->kernelDot2 = &KernelDot2Avx;
}

}  // namespace audio::kernels

#endif  // AUDIO_AVX_DISPATCH
