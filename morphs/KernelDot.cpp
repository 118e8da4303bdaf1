// The baseline forms of the resampler's dot products (SSE2 on x86, plain
// C++ elsewhere) and the resampler's table per instruction set. The wider
// forms in KernelDotAvx.cpp give these bits.
#include "morphs/KernelDot.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {
namespace kernels {

double KernelDotBaseline(const double* kernel, const float* x, int count) {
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

// The SSE2 form already runs four chains of additions for one product.
void KernelDot2Baseline(const double* kernelA, const float* xA, int countA, const double* kernelB,
                        const float* xB, int countB, double* out) {
  out[0] = KernelDotBaseline(kernelA, xA, countA);
  out[1] = KernelDotBaseline(kernelB, xB, countB);
}

}  // namespace kernels

namespace {

constexpr ResamplerKernelTable kBaseline = {
    &kernels::KernelDotBaseline,
    &kernels::KernelDot2Baseline,
};

void Widen(KernelSet set, ResamplerKernelTable* table) {
#if AUDIO_AVX_DISPATCH
  kernels::UseWiderResamplerForms(set, table);
#endif
}

const KernelTables<ResamplerKernelTable>& Tables() {
  static const KernelTables<ResamplerKernelTable> tables(kBaseline, &Widen);
  return tables;
}

}  // namespace

const ResamplerKernelTable& ResamplerKernels(KernelSet set) {
  return Tables().For(set);
}

const ResamplerKernelTable& ActiveResamplerKernels() {
  return Tables().Active();
}

}  // namespace audio
