// The quantizer of a plain copy: when the chain's floats stand for integers
// that the writer can store exactly (same width or wider, no rate or channel
// change), it gives those integers back instead of rounding, dithering or
// shaping, so a copy stays a copy whatever the quantizer mode.
#pragma once

#include <memory>

#include "core/Quantizer.h"
#include "core/Types.h"

namespace audio {

// The integer that `x` stands for when it came from a `sourceBits`-bit sample
// through the readers' mapping (8, 16 or 24), scaled to `bits` bits (at least
// `sourceBits`, at most 32) by appending zero bits, and limited to that width.
i32 ExactSample(float x, int sourceBits, int bits);

class CopyQuantizer final : public Quantizer {
 public:
  explicit CopyQuantizer(int sourceBits) : sourceBits_(sourceBits) {}
  void Reset() override {}
  i32 Quantize(int channel, float x, int bits) override {
    return ExactSample(x, sourceBits_, bits);
  }

 private:
  int sourceBits_;
};

}  // namespace audio
