// Float-to-integer conversion for the writers: rounding, dither, noise
// shaping. Quantizers with memory keep one state per channel.
#pragma once

#include <memory>

#include "core/Types.h"

namespace audio {

class Quantizer {
 public:
  virtual ~Quantizer() = default;
  // Puts the state back to its initial values.
  virtual void Reset() = 0;
  // The integer for sample `x` of `channel` at `bits` bits, limited to
  // -2^(bits-1) ... 2^(bits-1) - 1.
  virtual i32 Quantize(int channel, float x, int bits) = 0;
};

// Creates the kind selected by `mode` (0 rounding, 1 dither, 2 noise shaping,
// 3-5 shaped dither with 64/128/256 taps, 6 truncating, 7 error feedback;
// any other value dither) for `channels` channels (at least one) at `rate`.
// Null when memory runs out.
std::unique_ptr<Quantizer> MakeQuantizer(int mode, u32 channels, u32 rate);

// The process-wide mode the writers use; initially 1.
int GetQuantizerMode();
void SetQuantizerMode(int mode);

}  // namespace audio
