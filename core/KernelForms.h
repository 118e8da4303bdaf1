// The forms behind the kernel tables (core/Kernels.h), one set per
// instruction set. Only Kernels.cpp and the tests of single forms use them.
#pragma once

#include "core/Kernels.h"
#include "platform/CpuFeatures.h"

namespace audio::kernels {

double KernelDotBaseline(const double* kernel, const float* x, int count);
void KernelDot2Baseline(const double* kernelA, const float* xA, const double* kernelB,
                        const float* xB, int count, double* out);
void SumWindowTapsBaseline(const double* const* rows, const double* window, double* sums);
void SubbandDctBaseline(const double (*slots)[32], int count, double (*out)[32]);
void LongSubbandBaseline(const double (*dct18)[18], const double* in, const double* window,
                         double* carry, double (*rows)[32], int s);
u32 DitherBaseline(const float* const* input, u32 first, u32 frames, int channels, int bits,
                   u32* seed, float* errors, i32* out);

#if AUDIO_AVX_DISPATCH
// Replaces the entries that have an AVX form.
void UseAvxForms(KernelTable* table);
// Replaces the entries that have an AVX-512 form, over the AVX ones.
void UseAvx512Forms(KernelTable* table);
// The AVX form of the dither, which the AVX-512 one uses for one channel.
u32 DitherAvx(const float* const* input, u32 first, u32 frames, int channels, int bits, u32* seed,
              float* errors, i32* out);
#endif

}  // namespace audio::kernels
