// The dot product at the heart of the bandlimited resampler: the kernelDot
// entry of the kernel tables (core/Kernels.h).
#pragma once

#include "core/Kernels.h"

namespace audio {

// sum kernel[k] * x[k] for k < count, in double precision. Eight partial
// sums run side by side and are combined in a fixed order, so the result is
// the same bit for bit in every form and on every platform.
inline double KernelDot(const double* kernel, const float* x, int count) {
  return ActiveKernels().kernelDot(kernel, x, count);
}

using KernelDotFunction = double (*)(const double* kernel, const float* x, int count);

// The two-lane form that every x86 processor runs (or plain C++ elsewhere).
inline double KernelDotSse2(const double* kernel, const float* x, int count) {
  return BaselineKernels().kernelDot(kernel, x, count);
}

}  // namespace audio
