// What the layer decoders share: their results besides a sample count, the
// channels they compute, the scale-factor multipliers of Layers I and II and
// the mono mix.
#pragma once

#include "core/Types.h"

namespace audio {

// A layer decoder returns the samples per channel of its frame, or one of
// these.
// The input ended inside the frame.
constexpr i32 kFrameCutShort = 0;
// A Layer III frame whose main data begins in bytes the reservoir never
// received (the first frames after starting in the middle of a stream):
// decoding it would give noise, so it is passed over or is silence.
constexpr i32 kSkipFrame = -1;
// A whole frame whose fields do not fit it: it is replaced by silence.
constexpr i32 kDamagedFrame = -2;

// How many channels of a frame have their subbands computed, and how many
// are synthesised: the frame's channels up to the buffers, or with the mono
// mix both channels of a stereo frame computed and one synthesised.
struct ChannelPlan {
  int dequantized;
  int synthesized;
  bool Mixes() const { return dequantized > synthesized; }
};

// Scale-factor multipliers 2^(1 - i / 3) of Layers I and II; index 63 marks
// a subband without allocation.
const double* ScaleFactorMultipliers();

// The mono mix: a stereo slot's second subband vector is folded into the
// first as the mean of the two.
inline void MixSubbands(double* first, const double* second) {
  for (int sb = 0; sb < 32; ++sb) first[sb] = (first[sb] + second[sb]) * 0.5;
}

}  // namespace audio
