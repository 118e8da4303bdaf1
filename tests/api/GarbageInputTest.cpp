// Bytes that are no WAV or AU file, under those names: every conversion fails
// with a code, never reports success with some made-up audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomBytes(unsigned seed, size_t size) {
  std::mt19937 generator(seed);
  Bytes b(size);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(generator() >> 24);
  return b;
}

// Headerless 16-bit little-endian PCM, as a recorder without a container
// writes it: a 440 Hz tone at 44100 Hz.
Bytes RawPcm(size_t frames) {
  Bytes b;
  for (size_t i = 0; i < frames; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(12000 * std::sin(i * 0.0627)));
    b.push_back(static_cast<std::uint8_t>(s));
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return b;
}

TEST(GarbageInput, NamedWavOrAuItIsRefusedByEveryExport) {
  struct Case {
    std::string what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    cases.push_back(
        {"random bytes, seed " + std::to_string(seed), RandomBytes(seed, 1024u << (seed % 6))});
  }
  cases.push_back({"raw PCM", RawPcm(44100)});
  cases.push_back({"raw PCM, short", RawPcm(100)});

  for (const Case& c : cases) {
    for (const char* extension : {".wav", ".au"}) {
      const std::string what = c.what + " as " + extension;
      const std::string in = audio::test::ScratchPath(std::string("garbage") + extension);
      audio::test::WriteWholeFile(in, c.bytes);
      const std::string outWav = audio::test::ScratchPath("garbage-out.wav");
      const std::string outAu = audio::test::ScratchPath("garbage-out.au");
      EXPECT_LT(audioWAV2PCM16(in.c_str(), outWav.c_str()), 0) << what;
      EXPECT_LT(audioWAV2AU(in.c_str(), outAu.c_str()), 0) << what;
      // Refused while the input is read, before any output exists.
      EXPECT_FALSE(audio::test::FileExists(outWav)) << what;
      EXPECT_FALSE(audio::test::FileExists(outAu)) << what;
    }
  }
}

}  // namespace
