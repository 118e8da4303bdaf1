#include "decoder/FrameSynthesizer.h"

#include <cstring>

namespace audio {

void FrameSynthesizer::Reset() {
  for (SynthesisFilter& filter : filters_) filter.Reset();
}

void FrameSynthesizer::Run(const SubbandFrame& frame, float* const* out) {
  if (frame.resetFilters) Reset();
  const i32 samples = frame.samples;
  if (frame.silent) {
    for (int c = 0; c < frame.zeroChannels; ++c) std::memset(out[c], 0, sizeof(float) * samples);
    return;
  }
  const int slots = samples / SubbandFrame::kSubbands;
  for (int c = 0; c < frame.synthesized; ++c) {
    for (int s = 0; s < slots; ++s) {
      filters_[c].Synthesize(frame.slots[c][s], out[c] + SubbandFrame::kSubbands * s);
    }
  }
  for (int c = frame.fillFrom; c < frame.fillTo; ++c) {
    std::memcpy(out[c], out[c % frame.fillFrom], sizeof(float) * samples);
  }
}

}  // namespace audio
