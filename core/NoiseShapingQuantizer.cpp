#include <cassert>
#include <new>
#include <utility>

#include "core/QuantizerKinds.h"
#include "core/QuantizerMath.h"

namespace audio {

// The noise transfer function is 1 - (c0 z^-1 + ... + c8 z^-9): about 0.25
// at 0 Hz, its minimum near 3-4 kHz and about 22 at the Nyquist frequency.
const float NoiseShapingQuantizer::kCoefficients[kTaps] = {
    2.412f, -3.370f, 3.937f, -4.174f, 3.353f, -2.205f, 1.281f, -0.569f, 0.0847f,
};

NoiseShapingQuantizer::NoiseShapingQuantizer(std::unique_ptr<ChannelState[]> states, u32 channels)
    : states_(std::move(states)), channels_(channels) {
  Reset();
}

// The rate is not needed: the filter is fixed.
std::unique_ptr<NoiseShapingQuantizer> NoiseShapingQuantizer::Create(u32 channels, u32 /*rate*/) {
  if (channels < 1) channels = 1;
  auto states = quant::AllocArray<ChannelState>(channels);
  if (!states) return nullptr;
  return std::unique_ptr<NoiseShapingQuantizer>(
      new (std::nothrow) NoiseShapingQuantizer(std::move(states), channels));
}

void NoiseShapingQuantizer::Reset() {
  seed_ = quant::kInitialSeed;
  for (u32 c = 0; c < channels_; ++c) {
    ChannelState& state = states_[c];
    for (float& e : state.history) e = 0.0f;
    state.position = 0;
  }
}

i32 NoiseShapingQuantizer::Quantize(int channel, float x, int bits) {
  assert(channel >= 0 && static_cast<u32>(channel) < channels_);
  const double full = quant::FullScale(bits);
  ChannelState& state = states_[channel];

  const float* recent = state.history + state.position;  // recent[0] is the newest error
  double feedback = 0.0;
  for (int k = 0; k < kTaps; ++k) {
    feedback += static_cast<double>(kCoefficients[k]) * static_cast<double>(recent[k]);
  }
  const double v = quant::Scale(x, full) - feedback;

  seed_ = quant::NextSeedTwice(seed_);
  const double r = quant::Truncate(v + quant::BipolarNoise(seed_));

  // Moving backwards makes the new error the head of the next window and
  // pushes the oldest one out of it.
  state.position = state.position == 0 ? kTaps - 1 : state.position - 1;
  const float error = quant::HeldError(r - v);
  state.history[state.position] = error;
  state.history[state.position + kTaps] = error;

  return quant::Limit(r, full);
}

}  // namespace audio
