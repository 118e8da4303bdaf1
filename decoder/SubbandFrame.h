// One decoded frame on its way into the synthesis filter bank: the subband
// samples of every time slot, or silence, and how the frame's buffers fill.
// Decoding up to here and synthesising can then run on different threads.
#pragma once

#include "core/Types.h"

namespace audio {

struct SubbandFrame {
  static constexpr int kMaxChannels = 2;
  static constexpr int kSubbands = 32;
  // 32-sample time slots of the longest frame (1152 samples).
  static constexpr int kMaxSlots = 36;

  // Samples per channel; 0 at the end of the stream.
  i32 samples = 0;
  // The synthesis filters forget their history before this frame: after a
  // restart, a gap in the stream or a frame that could not be decoded.
  bool resetFilters = false;
  // Silence: `zeroChannels` buffers get `samples` zeros, nothing is
  // synthesised.
  bool silent = false;
  int zeroChannels = 0;
  // Channels whose slots are synthesised, each into its own buffer.
  int synthesized = 0;
  // Buffers from `fillFrom` up to `fillTo` then receive copies of the frame's
  // channels, cyclically (a mono frame in a stream with stereo frames).
  int fillFrom = 0;
  int fillTo = 0;
  // Subband samples per channel and slot, subband 0 first.
  double slots[kMaxChannels][kMaxSlots][kSubbands];
};

}  // namespace audio
