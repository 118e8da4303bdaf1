// The dot products at the heart of the bandlimited resampler, in one table
// per instruction set (core/KernelSet.h). Eight partial sums run side by
// side and are combined in a fixed order, so the result is the same bit for
// bit in every form and on every platform.
#pragma once

#include "core/KernelSet.h"
#include "platform/CpuFeatures.h"

namespace audio {

using KernelDotFunction = double (*)(const double* kernel, const float* x, int count);

struct ResamplerKernelTable {
  // The sum of kernel[k] * x[k] over k < count, as eight running sums over
  // k mod 8 combined as ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)),
  // then the remaining terms in order.
  KernelDotFunction kernelDot;
  // Two such dot products at once (two channels, or two frames of one):
  // out[0] of kernelA and xA over countA terms, out[1] of kernelB and xB
  // over countB, each exactly kernelDot's value. Their additions are
  // independent, so they run side by side where one product alone waits on
  // its own sums.
  void (*kernelDot2)(const double* kernelA, const float* xA, int countA, const double* kernelB,
                     const float* xB, int countB, double* out);
};

// The table of `set` (or of the widest set this processor runs below it).
const ResamplerKernelTable& ResamplerKernels(KernelSet set);

// The table of the active set, what conversions use.
const ResamplerKernelTable& ActiveResamplerKernels();

// The active set's dot product.
inline double KernelDot(const double* kernel, const float* x, int count) {
  return ActiveResamplerKernels().kernelDot(kernel, x, count);
}

// The two-lane form that every x86 processor runs (or plain C++ elsewhere).
inline double KernelDotSse2(const double* kernel, const float* x, int count) {
  return ResamplerKernels(KernelSet::kBaseline).kernelDot(kernel, x, count);
}

namespace kernels {

double KernelDotBaseline(const double* kernel, const float* x, int count);
void KernelDot2Baseline(const double* kernelA, const float* xA, int countA, const double* kernelB,
                        const float* xB, int countB, double* out);

#if AUDIO_AVX_DISPATCH
// Puts the forms of `set` into `table`, over those of the set below it
// (AVX-512 has none of its own).
void UseWiderResamplerForms(KernelSet set, ResamplerKernelTable* table);
#endif

}  // namespace kernels
}  // namespace audio
