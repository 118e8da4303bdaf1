// The dither quantizer's loops, one per shape, shared by the forms of the
// dither kernel (core/DitherKernels.h): a form gives only its way to the
// fraction of a value. The carried error's chain of dependent operations bounds
// them: the other work of a sample runs beside it, so what a form changes is
// the length of that chain.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/QuantizerMath.h"
#include "core/Types.h"
#include "platform/CpuFeatures.h"

namespace audio::kernels {

// Below 2^31 in magnitude a truncating conversion to i32 is exact.
constexpr double kExactTruncLimit = 2147483648.0;

// One channel. fraction(v, &r) gives v - trunc(v) and sets r = trunc(v) for
// |v| < kExactTruncLimit.
template <typename Fraction>
AUDIO_ALWAYS_INLINE u32 DitherMonoLoop(const float* const* input, u32 first, u32 frames, int bits,
                                       u32* seedState, float* errors, i32* out, Fraction fraction) {
  const double full = quant::FullScale(bits);
  const i32 high = static_cast<i32>(full - 1.0);
  const i32 low = static_cast<i32>(-full);
  u32 seed = *seedState;
  u32 f = 0;
  const float* x = input[0] + first;
  float e = errors[0];
  for (; f < frames; ++f) {
    const u32 next = quant::NextSeed(seed);
    const double v = quant::Scale(x[f], full) + quant::UnitNoise(next) + e;
    if (!(std::fabs(v) < kExactTruncLimit)) break;
    i32 r;
    e = static_cast<float>(fraction(v, &r));
    seed = next;
    out[f] = r > high ? high : (r < low ? low : r);
  }
  errors[0] = e;
  *seedState = seed;
  return f;
}

// The scaled samples of two channels' frame plus their noise, from the
// frame's two seeds, in the order of the scalar steps: (scaled + noise).
// SSE2 has no unsigned conversion: a seed less 2^31 is a signed value, and
// adding 2^31 back is exact in double.
#if defined(__SSE2__)
AUDIO_ALWAYS_INLINE __m128d StereoDitherBase(const float* x0, const float* x1, u32 f, __m128d scale,
                                             __m128d half, u32 seed0, u32 seed1) {
  const __m128d samples = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(x0 + f), _mm_load_ss(x1 + f)));
  const __m128i centred = _mm_setr_epi32(static_cast<int>(seed0 ^ 0x80000000u),
                                         static_cast<int>(seed1 ^ 0x80000000u), 0, 0);
  const __m128d noise = _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(centred), _mm_set1_pd(2147483648.0)),
                                   _mm_set1_pd(1.0 / 4294967296.0));
  return _mm_add_pd(_mm_sub_pd(_mm_mul_pd(scale, samples), half), noise);
}

// True when both lanes are below kExactTruncLimit in magnitude (not NaN).
AUDIO_ALWAYS_INLINE bool BothExact(__m128d v) {
  const __m128d magnitude = _mm_castsi128_pd(_mm_setr_epi32(-1, 0x7FFFFFFF, -1, 0x7FFFFFFF));
  return _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v, magnitude), _mm_set1_pd(kExactTruncLimit))) ==
         3;
}

// Stores both lanes of r limited to low ... high (SSE2 has no 32-bit min
// and max).
AUDIO_ALWAYS_INLINE void StoreLimited(__m128i r, __m128i low, __m128i high, i32* out) {
  const __m128i over = _mm_cmpgt_epi32(r, high);
  r = _mm_or_si128(_mm_and_si128(over, high), _mm_andnot_si128(over, r));
  const __m128i under = _mm_cmplt_epi32(r, low);
  r = _mm_or_si128(_mm_and_si128(under, low), _mm_andnot_si128(under, r));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), r);
}

// Two channels side by side, each lane the scalar steps of its channel.
// fraction(v, r) gives v - trunc(v) in both lanes, with r = trunc(v) already
// converted, for lanes below kExactTruncLimit. A wider form passes a functor
// whose operator() carries the form's target attribute but is not
// always_inline: GCC refuses to force a function of a wider target into this
// template's instantiation (which has the default one), and inlines it on its
// own once the loop sits inside the form's function.
template <typename Fraction>
AUDIO_ALWAYS_INLINE u32 DitherStereoLoop(const float* const* input, u32 first, u32 frames, int bits,
                                         u32* seedState, float* errors, i32* out,
                                         Fraction fraction) {
  const float* x0 = input[0] + first;
  const float* x1 = input[1] + first;
  const double full = quant::FullScale(bits);
  const __m128d scale = _mm_set1_pd(full - 0.5);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i high = _mm_set1_epi32(static_cast<i32>(full - 1.0));
  const __m128i low = _mm_set1_epi32(static_cast<i32>(-full));
  __m128 e = _mm_setr_ps(errors[0], errors[1], 0.0f, 0.0f);
  u32 seed = *seedState;
  u32 f = 0;
  for (; f < frames; ++f) {
    const u32 next0 = quant::NextSeed(seed);
    const u32 next1 = quant::NextSeed(next0);
    const __m128d v =
        _mm_add_pd(StereoDitherBase(x0, x1, f, scale, half, next0, next1), _mm_cvtps_pd(e));
    if (!BothExact(v)) break;
    const __m128i r = _mm_cvttpd_epi32(v);
    e = _mm_cvtpd_ps(fraction(v, r));
    seed = next1;
    StoreLimited(r, low, high, out + 2 * f);
  }
  errors[0] = _mm_cvtss_f32(e);
  errors[1] = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 1));
  *seedState = seed;
  return f;
}
#endif

}  // namespace audio::kernels
