#include <cassert>
#include <cmath>
#include <new>
#include <utility>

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
  return Limit(y < 0.0 ? -magnitude : magnitude, full);
}

std::unique_ptr<TruncatingQuantizer> TruncatingQuantizer::Create() {
  return std::unique_ptr<TruncatingQuantizer>(new (std::nothrow) TruncatingQuantizer);
}

void TruncatingQuantizer::Reset() {}

i32 TruncatingQuantizer::Quantize(int /*channel*/, float x, int bits) {
  const double full = FullScale(bits);
  return Limit(Truncate(Scale(x, full)), full);
}

ErrorFeedbackQuantizer::ErrorFeedbackQuantizer(std::unique_ptr<float[]> errors, u32 channels)
    : errors_(std::move(errors)), channels_(channels) {
  Reset();
}

std::unique_ptr<ErrorFeedbackQuantizer> ErrorFeedbackQuantizer::Create(u32 channels) {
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
  const double v = Scale(x, full) + errors_[channel];
  const double r = Truncate(v);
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
  seed_ = quant::kInitialSeed;
  for (u32 c = 0; c < channels_; ++c) errors_[c] = 0.0f;
}

namespace {

// Below 2^31 in magnitude a truncating conversion to i32 is exact, so it
// gives trunc() without the library call.
constexpr double kExactTruncLimit = 2147483648.0;

// One dither step as in DitherQuantizer::Quantize, with `error` the
// channel's carried error.
inline i32 DitherStep(float x, double full, i32 high, i32 low, u32 seed, float* error) {
  const double v = Scale(x, full) + quant::UnitNoise(seed) + *error;
  if (std::fabs(v) < kExactTruncLimit) {
    const i32 r = static_cast<i32>(v);
    *error = static_cast<float>(v - static_cast<double>(r));
    return r > high ? high : (r < low ? low : r);
  }
  const double r = Truncate(v);
  *error = HeldError(v - r);
  return Limit(r, full);
}

}  // namespace

void DitherQuantizer::QuantizeFrames(const float* const* input, u32 first, u32 frames, int channels,
                                     int bits, i32* out) {
  if (channels < 1 || static_cast<u32>(channels) > channels_) {
    Quantizer::QuantizeFrames(input, first, frames, channels, bits, out);
    return;
  }
  const double full = FullScale(bits);
  const i32 high = static_cast<i32>(full - 1.0);
  const i32 low = static_cast<i32>(-full);
  u32 seed = seed_;
  const u32 end = first + frames;
  if (channels == 1) {
    // The common mono and stereo cases keep their errors in registers.
    const float* x = input[0];
    float error = errors_[0];
    for (u32 f = first; f < end; ++f) {
      seed = quant::NextSeed(seed);
      *out++ = DitherStep(x[f], full, high, low, seed, &error);
    }
    errors_[0] = error;
  } else if (channels == 2) {
    const float* x0 = input[0];
    const float* x1 = input[1];
    float error0 = errors_[0];
    float error1 = errors_[1];
    for (u32 f = first; f < end; ++f) {
      seed = quant::NextSeed(seed);
      *out++ = DitherStep(x0[f], full, high, low, seed, &error0);
      seed = quant::NextSeed(seed);
      *out++ = DitherStep(x1[f], full, high, low, seed, &error1);
    }
    errors_[0] = error0;
    errors_[1] = error1;
  } else {
    for (u32 f = first; f < end; ++f) {
      for (int c = 0; c < channels; ++c) {
        seed = quant::NextSeed(seed);
        *out++ = DitherStep(input[c][f], full, high, low, seed, &errors_[c]);
      }
    }
  }
  seed_ = seed;
}

i32 DitherQuantizer::Quantize(int channel, float x, int bits) {
  assert(channel >= 0 && static_cast<u32>(channel) < channels_);
  const double full = FullScale(bits);
  seed_ = quant::NextSeed(seed_);
  const double v = Scale(x, full) + quant::UnitNoise(seed_) + errors_[channel];
  const double r = Truncate(v);
  errors_[channel] = HeldError(v - r);
  return Limit(r, full);
}

}  // namespace audio
