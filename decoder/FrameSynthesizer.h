// The synthesis filter banks of a stream's channels: turns SubbandFrames
// into PCM, in stream order.
#pragma once

#include "decoder/SubbandFrame.h"
#include "decoder/SynthesisFilter.h"

namespace audio {

class FrameSynthesizer {
 public:
  // Forgets every channel's filter history.
  void Reset();
  // Writes the frame's samples into `out`, which has room for
  // SubbandFrame::kMaxSlots * 32 floats in each buffer the frame names.
  void Run(const SubbandFrame& frame, float* const* out);

 private:
  SynthesisFilter filters_[SubbandFrame::kMaxChannels];
};

}  // namespace audio
