// The numeric inner loops whose best form depends on the processor, gathered
// in one table of function pointers per instruction set and chosen once from
// the processor's flags. Every form computes exactly what the baseline form
// computes (the same operations in the same order, no fused multiply-add), so
// the bytes of a conversion never depend on the machine; tests run whole
// conversions on the baseline table to hold the wider forms to that.
#pragma once

#include "core/Types.h"

namespace audio {

struct KernelTable {
  // "baseline" or the instruction set of the wider forms, for -v and tests.
  const char* name;

  // The resampler's dot product: sum of kernel[k] * x[k] over k < count, as
  // eight running sums over k mod 8 combined as
  // ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), then the remaining
  // terms in order.
  double (*kernelDot)(const double* kernel, const float* x, int count);
  // Two such dot products of the same length at once (two channels, or two
  // frames of one): out[0] of kernelA and xA, out[1] of kernelB and xB, each
  // exactly kernelDot's value. Their additions are independent, so they run
  // side by side where one product alone waits on its own sums.
  void (*kernelDot2)(const double* kernelA, const float* xA, const double* kernelB, const float* xB,
                     int count, double* out);

  // The synthesis window step of one slot: sums[j] = the sum over ascending
  // i < 16 of window[32 i + j] * rows[i][j], j < 32.
  void (*sumWindowTaps)(const double* const* rows, const double* window, double* sums);

  // The synthesis matrixing's 32-point DCT-II (core/SubbandDct.h) of
  // `count` time slots: out[t] from slots[t], each slot's values exactly
  // those of the scalar form.
  void (*subbandDct)(const double (*slots)[32], int count, double (*out)[32]);

  // One long-block subband of the hybrid filter: the 18-point DCT-IV
  // y[j] = sum over ascending m of in[m] * dct18[m][j], the 36 windowed IMDCT
  // values raw[k] = window[k] * y[k + 9] (k < 9), window[k] * -y[26 - k]
  // (k < 27), window[k] * -y[k - 27], then rows[r][s] = raw[r] + carry[r]
  // and carry[r] = raw[18 + r] for r < 18.
  void (*longSubband)(const double (*dct18)[18], const double* in, const double* window,
                      double* carry, double (*rows)[32], int s);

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

// The forms every processor of the build's baseline runs: SSE2 on x86
// (32 and 64 bits), plain C++ elsewhere.
const KernelTable& BaselineKernels();
// The widest forms this processor runs (AVX or AVX-512 on x86-64 where
// available), chosen once.
const KernelTable& BestKernels();
// Every table this processor runs, from BaselineKernels() to BestKernels();
// `count` receives their number. Tests hold each to the baseline's bits.
const KernelTable* const* RunnableKernels(int* count);
// What conversions use: BestKernels() unless a ScopedKernels is alive.
const KernelTable& ActiveKernels();

// Makes `table` the active one while it lives, on every thread (tests run a
// whole conversion on the baseline kernels with it). Set it up before the
// conversion starts; do not nest it across threads.
class ScopedKernels {
 public:
  explicit ScopedKernels(const KernelTable& table);
  ~ScopedKernels();
  ScopedKernels(const ScopedKernels&) = delete;
  ScopedKernels& operator=(const ScopedKernels&) = delete;

 private:
  const KernelTable* previous_;
};

}  // namespace audio
