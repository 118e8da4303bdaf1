#include "core/CopyQuantizer.h"

#include <cmath>

#include "core/SampleFormat.h"

namespace audio {

i32 ExactSample(float x, int sourceBits, int bits) {
  // The inverse of StoredToPlanar's mapping for each width; 24-bit samples
  // are read as the upper three bytes of a 32-bit one.
  double v;
  switch (sourceBits) {
    case 8:
      v = x / static_cast<double>(kScale8) - 0.5;
      break;
    case 16:
      v = x / static_cast<double>(kScale16) - 0.5;
      break;
    case 24:
      v = (x / kScale32 - 0.5) / 256.0;
      break;
    default:
      return 0;
  }
  if (v != v) return 0;  // NaN stores as silence
  const double shift = std::ldexp(1.0, bits - sourceBits);
  const double high = std::ldexp(1.0, bits - 1) - 1.0;
  double r = std::floor(v + 0.5) * shift;
  if (r > high) r = high;
  if (r < -high - 1.0) r = -high - 1.0;
  return static_cast<i32>(r);
}

}  // namespace audio
