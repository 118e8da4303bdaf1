// The dither quantizer's processor-specific loop: one form per instruction
// set (core/KernelSet.h), all giving the baseline form's bits.
#pragma once

#include "core/KernelSet.h"
#include "core/Types.h"
#include "platform/CpuFeatures.h"

namespace audio {

struct DitherKernelTable {
  // The dither quantizer over `frames` frames from `first` of `channels`
  // (1 or 2) planar channels, into `out` interleaved, at `bits` bits: per
  // value, seed = next seed, v = scaled sample + seed * 2^-32 + e,
  // r = trunc(v), e = (float)(v - r), out = r limited to the width, with e
  // the channel's carried error (errors[c]) and *seed the generator, both
  // updated. It stops before a frame with a v of 2^31 or more in magnitude
  // (or NaN) and returns the frames done; the caller takes that frame.
  u32 (*dither)(const float* const* input, u32 first, u32 frames, int channels, int bits, u32* seed,
                float* errors, i32* out);
};

// The table of `set` (or of the widest set this processor runs below it).
const DitherKernelTable& DitherKernels(KernelSet set);

// The table of the active set, what conversions use.
const DitherKernelTable& ActiveDitherKernels();

namespace kernels {

u32 DitherBaseline(const float* const* input, u32 first, u32 frames, int channels, int bits,
                   u32* seed, float* errors, i32* out);

#if AUDIO_AVX_DISPATCH
// Puts the forms of `set` (AVX or AVX-512) into `table`, over those of the
// set below it.
void UseWiderDither(KernelSet set, DitherKernelTable* table);
#endif

}  // namespace kernels
}  // namespace audio
