/*
 * Gives every quantizer a default frame loop that calls Quantize once per sample in interleaved
 * order. It also maps a mode number to a kind, raising a channel count of zero to one first.
 */
#include "core/Quantizer.h"

#include "core/QuantizerKinds.h"

namespace audio {

void Quantizer::QuantizeFrames(const float* const* input, u32 first, u32 frames, int channels,
                               int bits, i32* out) {
  // Frames are indexed from first, not from zero, and each frame writes its channels in order. So
  // out receives frames * channels values, and frames 10..12 of two channels give six values.
  for (u32 f = first; f < first + frames; ++f) {
    for (int c = 0; c < channels; ++c) *out++ = Quantize(c, input[c][f], bits);
  }
}

std::unique_ptr<Quantizer> MakeQuantizer(int mode, u32 channels, u32 rate) {
  if (channels < 1) channels = 1;
  switch (mode) {
    case 0:
      return RoundingQuantizer::Create();
    case 2:
      return NoiseShapingQuantizer::Create(channels, rate);
    case 3:
      return ShapedDitherQuantizer::Create(channels, rate, 6);
    case 4:
      return ShapedDitherQuantizer::Create(channels, rate, 7);
    case 5:
      return ShapedDitherQuantizer::Create(channels, rate, 8);
    case 6:
      return TruncatingQuantizer::Create();
    case 7:
      return ErrorFeedbackQuantizer::Create(channels);
    default:
      // Mode 1, and any value a host might set by mistake.
      return DitherQuantizer::Create(channels);
  }
}

}  // namespace audio
