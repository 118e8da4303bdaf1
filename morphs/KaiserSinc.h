// One wing of the Kaiser-windowed sinc used by the bandlimited resampler.
#pragma once

namespace audio {

// Entries per input-sample spacing at a cutoff of 1.0.
constexpr int kSincTableResolution = 4096;

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double z);

// Fills table[0..size]: table[i] is the windowed sinc at i / 4096 input
// samples, band-limited by `bandFactor` (1.0 = the full band) and tapered by a
// Kaiser window of parameter `beta` that reaches zero at size - 1. The final
// entry is 0 so that interpolating between entries never reads past the wing.
void FillKaiserSincTable(double* table, int size, double bandFactor, double beta);

}  // namespace audio
