// Decodes the MPEG audio conformance bit streams and compares the output,
// rounded to 16 bits, with the reference decoder's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DecoderFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

struct Vector {
  const char* name;
  int rate;
  int channels;
};

// Rate and channel count as the suite documents them.
constexpr Vector kVectors[] = {
    {"l1-fl1", 32000, 2},
    {"l1-fl2", 44100, 2},
    {"l1-fl3", 48000, 2},
    {"l1-fl4", 32000, 1},
    {"l1-fl5", 48000, 2},
    {"l1-fl6", 44100, 2},
    {"l1-fl7", 44100, 2},
    {"l1-fl8", 44100, 2},
    {"l2-fl10", 32000, 2},
    {"l2-fl11", 44100, 2},
    {"l2-fl12", 48000, 2},
    {"l2-fl13", 32000, 1},
    {"l2-fl14", 48000, 2},
    {"l2-fl15", 48000, 2},
    {"l2-fl16", 48000, 2},
    {"l2-test32", 24000, 2},
    {"l3-compl", 48000, 1},
    {"l3-he_32khz", 32000, 1},
    {"l3-he_44khz", 44100, 1},
    {"l3-he_48khz", 48000, 1},
    {"l3-he_mode", 44100, 2},
    {"l3-hecommon", 44100, 2},
    {"l3-si", 44100, 1},
    {"l3-si_block", 44100, 1},
    {"l3-si_huff", 44100, 1},
    {"l3-sin1k0db", 44100, 2},
    {"M2L3_bitrate_16_all", 16000, 1},
    {"M2L3_bitrate_22_all", 22050, 1},
    {"M2L3_bitrate_24_all", 24000, 1},
    {"M2L3_compl24", 24000, 1},
    {"M2L3_noise", 22050, 2},
    {"M2L3_intensity", 22050, 2},
};

std::int16_t ToPcm16(float x) {
  const double v = std::floor(static_cast<double>(x) * 32768.0 + 0.5);
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// The decoded samples interleaved as the reference decoder writes them: each
// frame with its own channel count (l3-he_mode mixes mono and stereo frames).
std::vector<std::int16_t> Interleave(const DecodedStream& stream) {
  std::vector<std::int16_t> pcm;
  std::size_t start = 0;
  for (std::size_t f = 0; f < stream.frameSamples.size(); ++f) {
    const std::size_t n = static_cast<std::size_t>(stream.frameSamples[f]);
    for (std::size_t i = start; i < start + n; ++i) {
      for (int c = 0; c < stream.frameChannels[f]; ++c)
        pcm.push_back(ToPcm16(stream.channels[c][i]));
    }
    start += n;
  }
  return pcm;
}

struct Comparison {
  std::size_t decoded = 0;
  std::size_t reference = 0;
  double psnr = 0.0;
  int maxDiff = 0;
};

Comparison Compare(const std::vector<std::int16_t>& ours, const std::vector<std::uint8_t>& ref) {
  Comparison result;
  result.decoded = ours.size();
  result.reference = ref.size() / 2;
  const std::size_t n = std::min(result.decoded, result.reference);
  double noise = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto theirs = static_cast<std::int16_t>(ref[2 * i] | (ref[2 * i + 1] << 8));
    const int d = std::abs(ours[i] - theirs);
    result.maxDiff = std::max(result.maxDiff, d);
    noise += static_cast<double>(d) * d;
  }
  const double mse = n > 0 ? noise / static_cast<double>(n) : 0.0;
  result.psnr = mse > 0.0 ? 10.0 * std::log10(32768.0 * 32768.0 / mse) : 999.0;
  return result;
}

TEST(Conformance, EveryVectorMatchesTheReferenceDecoder) {
  std::printf("%-20s %6s %3s %7s %9s %9s %8s %7s\n", "vector", "rate", "ch", "frames", "decoded",
              "reference", "PSNR dB", "maxdiff");
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const DecodedStream stream = DecodeFile(DataPath(std::string("vectors/") + v.name + ".bit"));
    const auto ref = ReadWholeFile(DataPath(std::string("vectors/") + v.name + ".pcm"));
    ASSERT_FALSE(ref.empty());
    ASSERT_GT(stream.Length(), 0u);
    EXPECT_EQ(stream.sampleRate, v.rate);
    EXPECT_EQ(stream.maxChannels, v.channels);
    const Comparison c = Compare(Interleave(stream), ref);
    std::printf("%-20s %6d %3d %7zu %9zu %9zu %8.2f %7d\n", v.name, stream.sampleRate,
                stream.maxChannels, stream.frameSamples.size(), c.decoded, c.reference, c.psnr,
                c.maxDiff);
    // The Layer I and II references run on past the end of their streams and
    // are then zero padded, so only the decoded length is compared. Some Layer
    // III references lack the final frame, which the stream holds complete.
    EXPECT_LE(c.decoded, c.reference + 1152u * static_cast<unsigned>(v.channels));
    EXPECT_GE(c.psnr, 96.0);
    EXPECT_LE(c.maxDiff, 1);
  }
}

}  // namespace
}  // namespace audio::test
