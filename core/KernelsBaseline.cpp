// The baseline forms of the kernels: SSE2 on x86 (the 32-bit DLL's
// instruction set and every x86-64 processor's), plain C++ elsewhere. The
// wider forms in KernelsAvx.cpp give these bits.
#include <cmath>

#include "core/DitherLoop.h"
#include "core/KernelForms.h"
#include "core/SubbandDct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio::kernels {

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
void KernelDot2Baseline(const double* kernelA, const float* xA, const double* kernelB,
                        const float* xB, int count, double* out) {
  out[0] = KernelDotBaseline(kernelA, xA, count);
  out[1] = KernelDotBaseline(kernelB, xB, count);
}

// Eight outputs at a time keep their sums in registers over the 16 taps:
// four independent chains of vector additions hide the latency of each, and
// still fit the eight vector registers of the 32-bit build.
void SumWindowTapsBaseline(const double* const* rows, const double* d, double* sums) {
  constexpr int kGroup = 8;
  for (int j = 0; j < 32; j += kGroup) {
    double s[kGroup] = {};
    for (int i = 0; i < 16; ++i) {
      const double* h = rows[i] + j;
      const double* w = d + 32 * i + j;
      for (int k = 0; k < kGroup; ++k) s[k] += w[k] * h[k];
    }
    for (int k = 0; k < kGroup; ++k) sums[j + k] = s[k];
  }
}

void SubbandDctBaseline(const double (*slots)[32], int count, double (*out)[32]) {
  const SubbandDctFactors& factors = SubbandDctFactors::Get();
  int t = 0;
#if defined(__SSE2__) && defined(__GNUC__)
  // Two slots side by side, one per lane; the vector operators are the
  // compiler's own on __m128d.
  for (; t + 2 <= count; t += 2) {
    __m128d in[32];
    for (int k = 0; k < 32; k += 2) {
      const __m128d a = _mm_loadu_pd(&slots[t][k]);
      const __m128d b = _mm_loadu_pd(&slots[t + 1][k]);
      in[k] = _mm_unpacklo_pd(a, b);
      in[k + 1] = _mm_unpackhi_pd(a, b);
    }
    __m128d c[32];
    SubbandDct<32>(in, c, factors);
    for (int j = 0; j < 32; j += 2) {
      _mm_storeu_pd(&out[t][j], _mm_unpacklo_pd(c[j], c[j + 1]));
      _mm_storeu_pd(&out[t + 1][j], _mm_unpackhi_pd(c[j], c[j + 1]));
    }
  }
#endif
  for (; t < count; ++t) SubbandDct<32>(slots[t], out[t], factors);
}

void LongSubbandBaseline(const double (*dct18)[18], const double* in, const double* window,
                         double* carry, double (*rows)[32], int s) {
  // All 18 sums advance together, each over ascending m.
  double y[18] = {};
  for (int m = 0; m < 18; ++m) {
    const double x = in[m];
    const double* c = dct18[m];
    for (int j = 0; j < 18; ++j) y[j] += x * c[j];
  }
  double raw[36];
  for (int k = 0; k < 9; ++k) raw[k] = window[k] * y[k + 9];
  for (int k = 9; k < 27; ++k) raw[k] = window[k] * -y[26 - k];
  for (int k = 27; k < 36; ++k) raw[k] = window[k] * -y[k - 27];
  for (int r = 0; r < 18; ++r) {
    rows[r][s] = raw[r] + carry[r];
    carry[r] = raw[18 + r];
  }
}

namespace {

struct TruncatedFraction {
  AUDIO_ALWAYS_INLINE double operator()(double v, i32* r) const {
    *r = static_cast<i32>(v);
    return v - static_cast<double>(*r);
  }
};

}  // namespace

u32 DitherBaseline(const float* const* input, u32 first, u32 frames, int channels, int bits,
                   u32* seed, float* errors, i32* out) {
  if (channels == 1) {
    return DitherMonoLoop(input, first, frames, bits, seed, errors, out, TruncatedFraction());
  }
  const float* x0 = input[0] + first;
  const float* x1 = input[1] + first;
  const double full = quant::FullScale(bits);
  u32 s = *seed;
  u32 f = 0;
#if defined(__SSE2__)
  // The two channels' chains side by side, each lane the scalar steps of
  // its channel.
  const __m128d scale = _mm_set1_pd(full - 0.5);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i high = _mm_set1_epi32(static_cast<i32>(full - 1.0));
  const __m128i low = _mm_set1_epi32(static_cast<i32>(-full));
  __m128 e = _mm_setr_ps(errors[0], errors[1], 0.0f, 0.0f);
  for (; f < frames; ++f) {
    const u32 next0 = quant::NextSeed(s);
    const u32 next1 = quant::NextSeed(next0);
    const __m128d v =
        _mm_add_pd(StereoDitherBase(x0, x1, f, scale, half, next0, next1), _mm_cvtps_pd(e));
    if (!BothExact(v)) break;
    const __m128i r = _mm_cvttpd_epi32(v);
    e = _mm_cvtpd_ps(_mm_sub_pd(v, _mm_cvtepi32_pd(r)));
    s = next1;
    StoreLimited(r, low, high, out + 2 * f);
  }
  errors[0] = _mm_cvtss_f32(e);
  errors[1] = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 1));
#else
  const i32 high = static_cast<i32>(full - 1.0);
  const i32 low = static_cast<i32>(-full);
  float e[2] = {errors[0], errors[1]};
  for (; f < frames; ++f) {
    const u32 next[2] = {quant::NextSeed(s), quant::NextSeed(quant::NextSeed(s))};
    const float* x[2] = {x0, x1};
    double v[2];
    for (int c = 0; c < 2; ++c)
      v[c] = quant::Scale(x[c][f], full) + quant::UnitNoise(next[c]) + e[c];
    if (!(std::fabs(v[0]) < kExactTruncLimit) || !(std::fabs(v[1]) < kExactTruncLimit)) break;
    for (int c = 0; c < 2; ++c) {
      i32 r;
      e[c] = static_cast<float>(TruncatedFraction()(v[c], &r));
      out[2 * f + c] = r > high ? high : (r < low ? low : r);
    }
    s = next[1];
  }
  errors[0] = e[0];
  errors[1] = e[1];
#endif
  *seed = s;
  return f;
}

}  // namespace audio::kernels
