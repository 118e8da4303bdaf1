// The dot product at the heart of the bandlimited resampler.
#pragma once

namespace audio {

// sum kernel[k] * x[k] for k < count, in double precision. Eight partial
// sums run side by side and are combined in a fixed order, so the result is
// the same bit for bit with or without SSE2 and on every platform.
double KernelDot(const double* kernel, const float* x, int count);

}  // namespace audio
