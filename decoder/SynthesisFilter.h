// The 32-band polyphase synthesis filterbank that every layer ends with.
#pragma once

#include "core/Types.h"
#include "decoder/DecoderKernels.h"

namespace audio {

class SynthesisFilter {
 public:
  SynthesisFilter() { Reset(); }

  void Reset();
  // Turns 32 subband samples (one time slot, subband 0 first) into 32 PCM
  // samples clipped to -1.0..+1.0.
  void Synthesize(const double* subbands, float* out);
  // The same for `count` slots in a row, 32 samples each into `out`.
  void SynthesizeSlots(const double (*slots)[32], int count, float* out);

 private:
  static constexpr int kMaxSlots = 36;

  u32 offset_ = 64;
  double history_[1024];
};

// The window step of a slot: sums[j] = sum over i < 16 of
// window[32 i + j] * rows[i][j], each over ascending i (the sumWindowTaps
// kernel). SumWindowTaps takes the active kernel table's form, the baseline
// form the baseline table's; every form gives the baseline's bits.
void SumWindowTaps(const double* const* rows, const double* window, double* sums);
void SumWindowTapsBaseline(const double* const* rows, const double* window, double* sums);

}  // namespace audio
