/*
 * Implements four quantizers that turn chain floats into integers of a given width through the
 * shared scale, truncate and limit helpers. Rounding and truncation keep no state. Error feedback
 * and dither keep one truncation error per channel, and dither also keeps a seed shared by all its
 * channels. Create returns null when allocation fails, and the constructors call Reset so every
 * error starts at zero.
 */
#include <cassert>
#include <cmath>
#include <new>
#include <utility>

#include "core/DitherKernels.h"
#include "core/QuantizerKinds.h"
#include "core/QuantizerMath.h"

namespace audio {

using quant::FullScale;
using quant::HeldError;
using quant::Limit;
using quant::Scale;
using quant::Truncate;

std::unique_ptr<RoundingQuantizer> RoundingQuantizer::Create() {
  return std::unique_ptr<RoundingQuantizer>(new (std::nothrow) RoundingQuantizer);
}

void RoundingQuantizer::Reset() {}

i32 RoundingQuantizer::Quantize(int /*channel*/, float x, int bits) {
  const double full = FullScale(bits);
  const double y = Scale(x, full);
  // Half away from zero; y = 0 counts as positive.
  const double magnitude = Truncate(std::fabs(y) + 0.5);
  // For y = -2.5 the magnitude is trunc(3.0) = 3, so the result is -3; Limit then clamps to -full
  // ... full - 1 and maps NaN to 0.
  return Limit(y < 0.0 ? -magnitude : magnitude, full);
}

std::unique_ptr<TruncatingQuantizer> TruncatingQuantizer::Create() {
  return std::unique_ptr<TruncatingQuantizer>(new (std::nothrow) TruncatingQuantizer);
}

void TruncatingQuantizer::Reset() {}

i32 TruncatingQuantizer::Quantize(int /*channel*/, float x, int bits) {
  const double full = FullScale(bits);
  // Truncation goes toward zero, so 2.7 gives 2 and -2.7 gives -2, before the same limiting.
  return Limit(Truncate(Scale(x, full)), full);
}

ErrorFeedbackQuantizer::ErrorFeedbackQuantizer(std::unique_ptr<float[]> errors, u32 channels)
    : errors_(std::move(errors)), channels_(channels) {
  Reset();
}

std::unique_ptr<ErrorFeedbackQuantizer> ErrorFeedbackQuantizer::Create(u32 channels) {
  // A channel count of zero is raised to one, so the error array is never empty.
  if (channels < 1) channels = 1;
  auto errors = quant::AllocArray<float>(channels);
  if (!errors) return nullptr;
  return std::unique_ptr<ErrorFeedbackQuantizer>(
      new (std::nothrow) ErrorFeedbackQuantizer(std::move(errors), channels));
}

void ErrorFeedbackQuantizer::Reset() {
  for (u32 c = 0; c < channels_; ++c) errors_[c] = 0.0f;
}

i32 ErrorFeedbackQuantizer::Quantize(int channel, float x, int bits) {
  assert(channel >= 0 && static_cast<u32>(channel) < channels_);
  const double full = FullScale(bits);
  // The error held from this channel's previous sample is added before truncating, so the fraction
  // lost now is carried into the next sample; e.g. v = 3.7 gives r = 3 and stores 0.7.
  const double v = Scale(x, full) + errors_[channel];
  const double r = Truncate(v);
  // The error is taken from the truncated value, not the limited one, so clipping never enters the
  // feedback.
  errors_[channel] = HeldError(v - r);
  return Limit(r, full);
}

DitherQuantizer::DitherQuantizer(std::unique_ptr<float[]> errors, u32 channels)
    : errors_(std::move(errors)), channels_(channels) {
  Reset();
}

std::unique_ptr<DitherQuantizer> DitherQuantizer::Create(u32 channels) {
  if (channels < 1) channels = 1;
  auto errors = quant::AllocArray<float>(channels);
  if (!errors) return nullptr;
  return std::unique_ptr<DitherQuantizer>(new (std::nothrow)
                                              DitherQuantizer(std::move(errors), channels));
}

void DitherQuantizer::Reset() {
  // Restarting from the fixed initial seed makes the noise sequence repeat identically after every
  // Reset.
  seed_ = quant::kInitialSeed;
  for (u32 c = 0; c < channels_; ++c) errors_[c] = 0.0f;
}

void DitherQuantizer::QuantizeFrames(const float* const* input, u32 first, u32 frames, int channels,
                                     int bits, i32* out) {
  // Only one or two channels, and no more than were allocated, go through the kernel; any other
  // count falls back to the base class's per-frame path.
  if (channels < 1 || channels > 2 || static_cast<u32>(channels) > channels_) {
    Quantizer::QuantizeFrames(input, first, frames, channels, bits, out);
    return;
  }
  // The kernel runs until a value it cannot take the short way (beyond the
  // i32 range, NaN); that frame goes through Quantize.
  const auto dither = ActiveDitherKernels().dither;
  for (u32 f = 0; f < frames;) {
    // The kernel returns how many frames it finished and shares seed_ and errors_ with Quantize,
    // so both paths continue one noise and error sequence; out advances by channels integers per
    // frame.
    f += dither(input, first + f, frames - f, channels, bits, &seed_, errors_.get(),
                out + f * static_cast<u32>(channels));
    // When every remaining frame is done the loop ends; otherwise frame f is the one the kernel
    // stopped on, and it is quantized sample by sample before the kernel resumes after it.
    if (f == frames) break;
    for (int c = 0; c < channels; ++c) {
      out[f * static_cast<u32>(channels) + c] = Quantize(c, input[c][first + f], bits);
    }
    ++f;
  }
}

i32 DitherQuantizer::Quantize(int channel, float x, int bits) {
  assert(channel >= 0 && static_cast<u32>(channel) < channels_);
  const double full = FullScale(bits);
  seed_ = quant::NextSeed(seed_);
  // Uniform noise in [0, 1) plus truncation rounds on average: y = 2.3 alone becomes 3 when the
  // noise is at least 0.7, about 30% of the time.
  const double v = Scale(x, full) + quant::UnitNoise(seed_) + errors_[channel];
  const double r = Truncate(v);
  errors_[channel] = HeldError(v - r);
  return Limit(r, full);
}

}  // namespace audio
