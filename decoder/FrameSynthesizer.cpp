/*
 * Turns SubbandFrames into PCM, one SynthesisFilter per channel, whose history carries over from
 * frame to frame. Silent frames only zero their buffers.
 */
#include "decoder/FrameSynthesizer.h"

#include <cstring>

namespace audio {

void FrameSynthesizer::Reset() {
  for (SynthesisFilter& filter : filters_) filter.Reset();
}

void FrameSynthesizer::RunChannels(const SubbandFrame& frame, float* const* out, int first,
                                   int end) {
  // The filters are reset before the silence check, so a silent frame can still clear their
  // history.
  if (frame.resetFilters) Reset();
  const i32 samples = frame.samples;
  if (frame.silent) {
    const int zeroEnd = end < frame.zeroChannels ? end : frame.zeroChannels;
    for (int c = first; c < zeroEnd; ++c) std::memset(out[c], 0, sizeof(float) * samples);
    return;
  }
  // Example: 1152 samples make 36 slots of 32 subband samples.
  const int slots = samples / SubbandFrame::kSubbands;
  const int synthEnd = end < frame.synthesized ? end : frame.synthesized;
  for (int c = first; c < synthEnd; ++c) {
    filters_[c].SynthesizeSlots(frame.slots[c], slots, out[c]);
  }
}

void FrameSynthesizer::Fill(const SubbandFrame& frame, float* const* out) {
  if (frame.silent) return;
  for (int c = frame.fillFrom; c < frame.fillTo; ++c) {
    // Extra buffers copy own channels in turn: with fillFrom 1 and fillTo 2, buffer 1 becomes a
    // copy of buffer 0.
    std::memcpy(out[c], out[c % frame.fillFrom], sizeof(float) * frame.samples);
  }
}

}  // namespace audio
