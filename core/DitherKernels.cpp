// The baseline form of the dither (SSE2 on x86, plain C++ elsewhere) and
// the dither's table per instruction set. The wider forms in
// DitherKernelsAvx.cpp give these bits.
#include "core/DitherKernels.h"

#include <cmath>

#include "core/DitherLoop.h"

namespace audio {
namespace kernels {
namespace {

struct TruncatedFraction {
  // Truncates to i32 and subtracts back. This is exact only below kExactTruncLimit, which the
  // loops check before calling.
  AUDIO_ALWAYS_INLINE double operator()(double v, i32* r) const {
    *r = static_cast<i32>(v);
    return v - static_cast<double>(*r);
  }
#if defined(__SSE2__)
  // Gets r already truncated by the loop and only converts it back to double.
  AUDIO_ALWAYS_INLINE __m128d operator()(__m128d v, __m128i r) const {
    return _mm_sub_pd(v, _mm_cvtepi32_pd(r));
  }
#endif
};

}  // namespace

u32 DitherBaseline(const float* const* input, u32 first, u32 frames, int channels, int bits,
                   u32* seed, float* errors, i32* out) {
  if (channels == 1) {
    return DitherMonoLoop(input, first, frames, bits, seed, errors, out, TruncatedFraction());
  }
#if defined(__SSE2__)
  return DitherStereoLoop(input, first, frames, bits, seed, errors, out, TruncatedFraction());
#else
  const float* x0 = input[0] + first;
  const float* x1 = input[1] + first;
  const double full = quant::FullScale(bits);
  const i32 high = static_cast<i32>(full - 1.0);
  const i32 low = static_cast<i32>(-full);
  float e[2] = {errors[0], errors[1]};
  u32 s = *seed;
  u32 f = 0;
  for (; f < frames; ++f) {
    // A frame takes two successive seeds, the first for channel 0 and the second for channel 1.
    // This is the order the SSE2 loop uses, so both forms give the same bits.
    const u32 next[2] = {quant::NextSeed(s), quant::NextSeed(quant::NextSeed(s))};
    const float* x[2] = {x0, x1};
    double v[2];
    for (int c = 0; c < 2; ++c)
      v[c] = quant::Scale(x[c][f], full) + quant::UnitNoise(next[c]) + e[c];
    // Both channels are checked before either is written, so a frame is either done whole or left
    // for the caller.
    if (!(std::fabs(v[0]) < kExactTruncLimit) || !(std::fabs(v[1]) < kExactTruncLimit)) break;
    for (int c = 0; c < 2; ++c) {
      i32 r;
      e[c] = static_cast<float>(TruncatedFraction()(v[c], &r));
      out[2 * f + c] = r > high ? high : (r < low ? low : r);
    }
    // The seed advances only once the frame is complete, so after a break it still stands before
    // that frame.
    s = next[1];
  }
  errors[0] = e[0];
  errors[1] = e[1];
  *seed = s;
  return f;
#endif
}

}  // namespace kernels

namespace {

constexpr DitherKernelTable kBaseline = {&kernels::DitherBaseline};

void Widen(KernelSet set, DitherKernelTable* table) {
#if AUDIO_AVX_DISPATCH
  kernels::UseWiderDither(set, table);
#endif
}

const KernelTables<DitherKernelTable>& Tables() {
  // The function-local static builds the tables once, on first use. Without AUDIO_AVX_DISPATCH,
  // Widen changes nothing and every set keeps the baseline.
  static const KernelTables<DitherKernelTable> tables(kBaseline, &Widen);
  return tables;
}

}  // namespace

const DitherKernelTable& DitherKernels(KernelSet set) {
  return Tables().For(set);
}

const DitherKernelTable& ActiveDitherKernels() {
  return Tables().Active();
}

}  // namespace audio
