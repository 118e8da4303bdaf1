#include "decoder/Layer1Decoder.h"

namespace audio {
namespace {

constexpr int kSubbands = 32;

}  // namespace

i32 DecodeLayer1(BitStreamInput& input, const FrameHeader& header, const ChannelPlan& plan,
                 SubbandFrame* frame) {
  const int channels = header.channels;
  const int bound = header.jointBound;
  const double* multipliers = ScaleFactorMultipliers();
  u32 alloc[2][kSubbands] = {};
  u32 scale[2][kSubbands] = {};

  // Below the bound each channel reads its own 4-bit allocation; from the bound up one read is
  // stored for both channels.
  for (int sb = 0; sb < kSubbands; ++sb) {
    if (sb < bound) {
      for (int c = 0; c < channels; ++c) alloc[c][sb] = input.ReadBits(4);
    } else {
      alloc[0][sb] = alloc[1][sb] = input.ReadBits(4);
    }
  }
  if (input.PastEnd()) return kFrameCutShort;
  for (int sb = 0; sb < kSubbands; ++sb) {
    // A zero allocation reads no bits; 63 is only a filler, since such a subband is written as 0.0
    // and its scale is never looked up.
    for (int c = 0; c < channels; ++c) scale[c][sb] = alloc[c][sb] != 0 ? input.ReadBits(6) : 63;
  }
  if (input.PastEnd()) return kFrameCutShort;
  // Allocation 15 is forbidden: a frame that has it is damage, which would
  // play as noise. (Scale-factor index 63 is outside the table too, but
  // encoders write it for subbands that hold next to nothing.)
  for (int c = 0; c < channels; ++c) {
    for (int sb = 0; sb < kSubbands; ++sb) {
      if (alloc[c][sb] == 15) return kDamagedFrame;
    }
  }

  for (int slot = 0; slot < 12; ++slot) {
    u32 sample[2][kSubbands] = {};
    for (int sb = 0; sb < kSubbands; ++sb) {
      if (sb < bound) {
        for (int c = 0; c < channels; ++c) {
          // The code is allocation + 1 bits wide, so allocation 1 gives 2-bit samples and 14 gives
          // 15-bit ones.
          if (alloc[c][sb] != 0) sample[c][sb] = input.ReadBits(static_cast<int>(alloc[c][sb]) + 1);
        }
      } else if (alloc[0][sb] != 0) {
        sample[0][sb] = sample[1][sb] = input.ReadBits(static_cast<int>(alloc[0][sb]) + 1);
      }
    }
    if (input.PastEnd()) return kFrameCutShort;
    // The bits are read before this test, so parsing without a frame still advances the input
    // exactly as decoding does.
    if (frame == nullptr) continue;
    double* subbands[2] = {frame->slots[0][slot], frame->slots[1][slot]};
    for (int c = 0; c < plan.dequantized; ++c) {
      for (int sb = 0; sb < kSubbands; ++sb) {
        const u32 a = alloc[c][sb];
        if (a == 0) {
          subbands[c][sb] = 0.0;
          continue;
        }
        const int nb = static_cast<int>(a) + 1;
        const u32 s = sample[c][sb];
        const double half = static_cast<double>(1u << (nb - 1));
        // A clear top bit gives -1, a set one 0, and the low bits add a fraction of half. For
        // example nb = 3 and s = 5: top bit set gives 0.0, low bits 01 / 4 give f = 0.25, and then
        // fraction = (0.25 + 0.25) * 8 / 7 ≈ 0.571.
        const double f = ((s >> (nb - 1)) & 1 ? 0.0 : -1.0) + (s & ((1u << (nb - 1)) - 1)) / half;
        const double full = static_cast<double>(1u << nb);
        const double fraction = (f + 1.0 / half) * full / (full - 1.0);
        subbands[c][sb] = fraction * multipliers[scale[c][sb]];
      }
    }
    // Mixing runs only after both channels of this slot are dequantised.
    if (plan.Mixes()) MixSubbands(subbands[0], subbands[1]);
  }
  // 12 slots of 32 subbands.
  return 384;
}

}  // namespace audio
