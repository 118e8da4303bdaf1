// Data that is no MPEG audio but repeats itself: quiet 16-bit PCM whose
// period is a plausible frame length holds 0xFF bytes at the same places
// period after period, so a header there is "confirmed" by the next one.
// No stream may be found in it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "DecoderFixtures.h"

namespace audio::test {
namespace {

// Three seconds of stereo 44.1 kHz 16-bit little-endian PCM: 440 Hz left,
// 550 Hz right, at -50 dB full scale, with triangular dither of one step.
std::vector<std::uint8_t> QuietDitheredTones(unsigned seed) {
  const double kPi = 3.14159265358979323846;
  const double amplitude = 32767.0 * std::pow(10.0, -50.0 / 20.0);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  std::vector<std::uint8_t> bytes;
  const int frames = 3 * 44100;
  bytes.reserve(static_cast<std::size_t>(frames) * 4);
  for (int i = 0; i < frames; ++i) {
    for (double hz : {440.0, 550.0}) {
      const double x = amplitude * std::sin(2 * kPi * hz * i / 44100.0) + unit(rng) + unit(rng);
      const auto sample = static_cast<std::int16_t>(std::lround(x));
      bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    }
  }
  return bytes;
}

TEST(PeriodicData, QuietTonesAreNoStream) {
  int found = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    const DecodedStream decoded = DecodeBytes(QuietDitheredTones(seed), false);
    if (!decoded.frameSamples.empty()) {
      ++found;
      ADD_FAILURE() << "seed " << seed << ": " << decoded.frameSamples.size() << " frames of "
                    << decoded.streamType;
    }
  }
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace audio::test
