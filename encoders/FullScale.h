// Encoder libraries take samples only within full scale: LAME asserts on
// values far beyond it and both encoders compute garbage from NaN. A file can
// hold any float, so the writers limit what they pass on.
#pragma once

namespace audio {

// x unchanged within -1.0 ... +1.0 (so in-range streams encode as before),
// limited to it beyond, and 0 for NaN.
inline float WithinFullScale(float x) {
  if (x >= -1.0f && x <= 1.0f) return x;
  if (x > 1.0f) return 1.0f;
  if (x < -1.0f) return -1.0f;
  return 0.0f;
}

}  // namespace audio
