// The AVX and AVX-512 forms of the dither, for x86-64 processors that have
// them. Each takes the baseline's loop (core/DitherLoop.h) with a shorter
// way to the fraction on the carried error's chain, which bounds the loop;
// the fraction is exact either way, so the bits are the baseline's.
#include "core/DitherKernels.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>

#include <cmath>

#include "core/DitherLoop.h"

namespace audio::kernels {
namespace {

// The fraction from a truncating round (SSE4.1, which every AVX processor
// has), a shorter path for the carried error than a conversion to an integer
// and back; the integer itself comes off that path. (Inlined into DitherAvx,
// std::trunc becomes the round instruction.) The operators are not
// always_inline: see DitherStereoLoop.
struct RoundedFraction {
  AUDIO_ALWAYS_INLINE double operator()(double v, i32* r) const {
    *r = static_cast<i32>(v);
    return v - std::trunc(v);
  }
  AUDIO_TARGET_AVX __m128d operator()(__m128d v, __m128i) const {
    return _mm_sub_pd(v, _mm_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  }
};

// One instruction fewer again: the reduce instruction gives v - trunc(v) at
// once. That difference is exact, so it is the value of the subtraction; a
// zero may come out as -0 instead of +0, which the next frame's sum cannot
// tell apart (the value it is added to is never -0).
struct ReducedFraction {
  AUDIO_TARGET_AVX512 __m128d operator()(__m128d v, __m128i) const {
    return _mm_reduce_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
};

AUDIO_TARGET_AVX u32 DitherAvx(const float* const* input, u32 first, u32 frames, int channels,
                               int bits, u32* seed, float* errors, i32* out) {
  if (channels == 1) {
    return DitherMonoLoop(input, first, frames, bits, seed, errors, out, RoundedFraction());
  }
  return DitherStereoLoop(input, first, frames, bits, seed, errors, out, RoundedFraction());
}

// One channel takes the AVX form.
AUDIO_TARGET_AVX512 u32 DitherAvx512(const float* const* input, u32 first, u32 frames, int channels,
                                     int bits, u32* seed, float* errors, i32* out) {
  if (channels == 1) return DitherAvx(input, first, frames, channels, bits, seed, errors, out);
  return DitherStereoLoop(input, first, frames, bits, seed, errors, out, ReducedFraction());
}

}  // namespace

void UseWiderDither(KernelSet set, DitherKernelTable* table) {
  if (set == KernelSet::kAvx) table->dither = &DitherAvx;
  if (set == KernelSet::kAvx512) table->dither = &DitherAvx512;
}

}  // namespace audio::kernels

#endif  // AUDIO_AVX_DISPATCH
