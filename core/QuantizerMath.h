// Arithmetic shared by the quantizer kinds: the scaling that inverts the
// reading mapping, truncation, the final limiting and the noise generator.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "core/Types.h"

namespace audio {
namespace quant {

constexpr u32 kInitialSeed = 0xDEADBEEFu;

// One step of the linear congruential generator.
inline u32 NextSeed(u32 seed) {
  return seed * 140359821u + 1u;
}

// Two steps at once: multiplier 140359821^2 and increment 140359821 + 1.
inline u32 NextSeedTwice(u32 seed) {
  return seed * 0x6B7CFDA9u + 0x085DB88Eu;
}

// Uniform in [0, 1).
inline double UnitNoise(u32 seed) {
  return seed * (1.0 / 4294967296.0);
}

// Uniform in [-1, 1).
inline double BipolarNoise(u32 seed) {
  return seed * (1.0 / 2147483648.0) - 1.0;
}

// 2^(bits - 1); widths outside 1 ... 32 are taken as the nearest of them so
// that the limits always fit an i32.
inline double FullScale(int bits) {
  const int b = bits < 1 ? 1 : (bits > 32 ? 32 : bits);
  return static_cast<double>(u32{1} << (b - 1));
}

// The inverse of the reading mapping (s + 0.5) / (full - 0.5).
inline double Scale(float x, double full) {
  return (full - 0.5) * static_cast<double>(x) - 0.5;
}

// Truncation stays in double so that values beyond the integer range keep a
// fractional error below 1 instead of overflowing a conversion.
inline double Truncate(double v) {
  return std::trunc(v);
}

// An error fed back must stay finite: one NaN or infinite input sample would
// otherwise disturb every later sample of its channel.
inline float HeldError(double error) {
  return std::isfinite(error) ? static_cast<float>(error) : 0.0f;
}

// Limits r to -full ... full - 1; NaN gives 0.
inline i32 Limit(double r, double full) {
  if (r > full - 1.0) return static_cast<i32>(full - 1.0);
  if (r < -full) return static_cast<i32>(-full);
  if (std::isnan(r)) return 0;
  return static_cast<i32>(r);
}

// `count` default-initialised elements, or null when the size cannot be
// represented or memory runs out.
template <typename T>
std::unique_ptr<T[]> AllocArray(u32 count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace quant
}  // namespace audio
