// The AVX-512 forms of the kernels, for x86-64 processors that have the
// foundation, doubleword/quadword and vector-length sets. As with the AVX
// forms, each computes exactly what its baseline form computes.
#include "core/DitherLoop.h"
#include "core/KernelForms.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>

namespace audio::kernels {
namespace {

// The stereo dither of the AVX form with one instruction fewer on the
// carried error's chain, which bounds the loop: the reduce instruction gives
// v - trunc(v) at once. That difference is exact, so it is the value of the
// subtraction; a zero may come out as -0 instead of +0, which the next
// frame's sum cannot tell apart (the value it is added to is never -0).
AUDIO_TARGET_AVX512 u32 DitherAvx512(const float* const* input, u32 first, u32 frames, int channels,
                                     int bits, u32* seed, float* errors, i32* out) {
  if (channels == 1) return DitherAvx(input, first, frames, channels, bits, seed, errors, out);
  const float* x0 = input[0] + first;
  const float* x1 = input[1] + first;
  const double full = quant::FullScale(bits);
  const __m128d scale = _mm_set1_pd(full - 0.5);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i high = _mm_set1_epi32(static_cast<i32>(full - 1.0));
  const __m128i low = _mm_set1_epi32(static_cast<i32>(-full));
  __m128 e = _mm_setr_ps(errors[0], errors[1], 0.0f, 0.0f);
  u32 s = *seed;
  u32 f = 0;
  for (; f < frames; ++f) {
    const u32 next0 = quant::NextSeed(s);
    const u32 next1 = quant::NextSeed(next0);
    const __m128d v =
        _mm_add_pd(StereoDitherBase(x0, x1, f, scale, half, next0, next1), _mm_cvtps_pd(e));
    if (!BothExact(v)) break;
    const __m128i r = _mm_cvttpd_epi32(v);
    e = _mm_cvtpd_ps(_mm_reduce_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    s = next1;
    StoreLimited(r, low, high, out + 2 * f);
  }
  errors[0] = _mm_cvtss_f32(e);
  errors[1] = _mm_cvtss_f32(_mm_shuffle_ps(e, e, 1));
  *seed = s;
  return f;
}

}  // namespace

void UseAvx512Forms(KernelTable* table) {
  table->name = "avx512";
  table->dither = &DitherAvx512;
}

}  // namespace audio::kernels

#endif  // AUDIO_AVX_DISPATCH
