#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/QuantizerKinds.h"
#include "core/QuantizerMath.h"

namespace audio {
namespace {

struct CurvePoint {
  double frequency;  // Hz
  double level;      // dB
};

// Hearing threshold, lowest (most sensitive) at 3700 Hz.
constexpr CurvePoint kHearingCurve[] = {
    {0, 120},   {20, 113},    {30, 103},   {40, 97},     {50, 93},     {60, 91},     {70, 89},
    {80, 87},   {90, 86},     {100, 85},   {200, 78},    {300, 76},    {400, 76},    {500, 76},
    {600, 76},  {700, 77},    {800, 78},   {900, 79.5},  {1000, 80},   {1500, 79},   {2000, 77},
    {2500, 74}, {3000, 71.5}, {3700, 70},  {4000, 70.5}, {5000, 74},   {6000, 79},   {7000, 84},
    {8000, 86}, {9000, 86},   {10000, 85}, {12000, 95},  {15000, 110}, {20000, 125}, {24000, 140},
};
constexpr int kCurvePoints = sizeof(kHearingCurve) / sizeof(kHearingCurve[0]);

// The curve's lowest level: the dither vanishes there and approaches full
// strength where the ear is deaf.
constexpr double kReferenceLevel = 70.0;

constexpr double kPi = 3.14159265358979323846;

constexpr std::size_t kAlignment = 16;

// 256 taps; the design's magnitudes live on the stack.
constexpr int kMaxExponent = 8;

std::size_t AlignUp(std::size_t n) {
  return (n + kAlignment - 1) & ~(kAlignment - 1);
}

}  // namespace

double HearingWeight(double f) {
  const double t = quant::Truncate(f);
  if (!(t >= 0.0 && t < kHearingCurve[kCurvePoints - 1].frequency)) return 140.0;
  int i = 0;
  // The segment is chosen by the truncated frequency, the position within it
  // by the exact one.
  while (i + 2 < kCurvePoints && t > kHearingCurve[i + 1].frequency) ++i;
  const CurvePoint& lo = kHearingCurve[i];
  const CurvePoint& hi = kHearingCurve[i + 1];
  const double u = (f - lo.frequency) / (hi.frequency - lo.frequency);
  return (1.0 - u) * lo.level + u * hi.level;
}

std::unique_ptr<ShapedDitherQuantizer> ShapedDitherQuantizer::Create(u32 channels, u32 rate,
                                                                     int exponent) {
  if (channels < 1) channels = 1;
  if (exponent < 2 || exponent > kMaxExponent) return nullptr;
  const int taps = 1 << exponent;

  // Coefficients, then one doubled ring per channel, then the errors and the
  // positions; sizes of multiples of four floats keep every ring aligned.
  const std::uint64_t coefficientBytes = sizeof(float) * static_cast<std::uint64_t>(taps);
  const std::uint64_t ringBytes = 2 * coefficientBytes;
  const std::uint64_t perChannel = ringBytes + sizeof(float) + sizeof(int);
  const std::uint64_t bytes = coefficientBytes + perChannel * channels + kAlignment;
  if (bytes > SIZE_MAX) return nullptr;

  std::unique_ptr<unsigned char[]> block(
      new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
  if (!block) return nullptr;
  return std::unique_ptr<ShapedDitherQuantizer>(
      new (std::nothrow) ShapedDitherQuantizer(std::move(block), channels, rate, taps));
}

ShapedDitherQuantizer::ShapedDitherQuantizer(std::unique_ptr<unsigned char[]> block, u32 channels,
                                             u32 rate, int taps)
    : block_(std::move(block)), channels_(channels), taps_(taps) {
  const auto base = reinterpret_cast<std::uintptr_t>(block_.get());
  unsigned char* start = block_.get() + (AlignUp(base) - base);
  coefficients_ = reinterpret_cast<float*>(start);
  rings_ = coefficients_ + taps_;
  errors_ = rings_ + static_cast<std::size_t>(2 * taps_) * channels_;
  positions_ = reinterpret_cast<int*>(errors_ + channels_);
  Design(rate);
  Reset();
}

// Frequency-sampling design of a linear-phase filter whose magnitude at the
// design frequencies follows the hearing curve.
void ShapedDitherQuantizer::Design(u32 rate) {
  const int half = taps_ / 2 - 1;  // highest design frequency index
  step_ = static_cast<float>(static_cast<double>(rate) * 0.5 / half);

  double magnitude[(1 << kMaxExponent) / 2];
  for (int k = 0; k <= half; ++k) {
    const float f = static_cast<float>(k * static_cast<double>(step_));
    magnitude[k] = 1.0 - std::pow(10.0, (kReferenceLevel - HearingWeight(f)) * 0.05);
  }

  for (int n = 0; n <= half; ++n) {
    const double w = (n + 0.5) * 2.0 * kPi / taps_;
    double h = 0.5 * magnitude[0];
    for (int k = 1; k <= half; ++k) {
      const double term = magnitude[k] * std::cos(k * w);
      h += (k & 1) ? -term : term;
    }
    const float g = static_cast<float>(2.0 * h / taps_);
    coefficients_[n] = g;
    coefficients_[taps_ - 1 - n] = g;
  }
}

void ShapedDitherQuantizer::Reset() {
  seed_ = quant::kInitialSeed;
  // The seed runs on from one channel to the next, so the channels start
  // with different noise.
  for (u32 c = 0; c < channels_; ++c) {
    float* ring = rings_ + static_cast<std::size_t>(2 * taps_) * c;
    for (int i = 0; i < taps_; ++i) {
      seed_ = quant::NextSeed(seed_);
      const float value = static_cast<float>(quant::BipolarNoise(seed_));
      ring[i] = value;
      ring[i + taps_] = value;
    }
    positions_[c] = taps_ - 1;
    errors_[c] = 0.0f;
  }
}

i32 ShapedDitherQuantizer::Quantize(int channel, float x, int bits) {
  assert(channel >= 0 && static_cast<u32>(channel) < channels_);
  const double full = quant::FullScale(bits);
  float* ring = rings_ + static_cast<std::size_t>(2 * taps_) * static_cast<u32>(channel);
  int& position = positions_[channel];

  position = (position + 1) & (taps_ - 1);
  seed_ = quant::NextSeed(seed_);
  const float value = static_cast<float>(quant::BipolarNoise(seed_));
  ring[position] = value;
  ring[position + taps_] = value;

  // Every value sits twice in the ring, so the newest taps_ values run
  // contiguously backwards from newest[0].
  const float* newest = ring + position + taps_;
  double dither = 0.0;
  for (int j = 0; j < taps_; ++j) {
    dither += static_cast<double>(coefficients_[j]) * static_cast<double>(newest[-j]);
  }

  const double v = quant::Scale(x, full) + errors_[channel] + dither;
  const double r = quant::Truncate(v);
  errors_[channel] = quant::HeldError(v - r);
  return quant::Limit(r, full);
}

}  // namespace audio
