// The dot product at the heart of the bandlimited resampler.
#pragma once

namespace audio {

// sum kernel[k] * x[k] for k < count, in double precision. Eight partial
// sums run side by side and are combined in a fixed order, so the result is
// the same bit for bit with or without SSE2 and on every platform.
// On x86-64 processors with AVX the same sums run four lanes wide.
double KernelDot(const double* kernel, const float* x, int count);

// KernelDot's choice of form, made once: a call through it saves the test
// for the processor's instruction sets in an inner loop.
using KernelDotFunction = double (*)(const double* kernel, const float* x, int count);
KernelDotFunction ChooseKernelDot();

// The two-lane form that every x86 processor runs (or plain C++ elsewhere);
// KernelDot gives its results wherever it runs.
double KernelDotSse2(const double* kernel, const float* x, int count);

}  // namespace audio
