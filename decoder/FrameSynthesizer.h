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
  void Run(const SubbandFrame& frame, float* const* out) {
    RunChannels(frame, out, 0, SubbandFrame::kMaxChannels);
    Fill(frame, out);
  }
  // The part of Run for the frame's own channels from `first` up to `end`
  // (silence or synthesis), so that two threads can share a frame's
  // channels, each with its own FrameSynthesizer.
  void RunChannels(const SubbandFrame& frame, float* const* out, int first, int end);
  // The rest of Run, once all of the frame's own channels are in `out`:
  // copies into the buffers the frame fills beyond its channels.
  static void Fill(const SubbandFrame& frame, float* const* out);

 private:
  SynthesisFilter filters_[SubbandFrame::kMaxChannels];
};

}  // namespace audio
