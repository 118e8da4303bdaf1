// Float input with NaN and infinite samples: every conversion path gives
// finite output, silence where a NaN was and full scale where an infinity was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"

namespace audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr u32 kRate = 44100;
constexpr u32 kFrames = 4410;
constexpr u32 kNanFrame = 1000;
constexpr u32 kInfFrame = 3000;  // far enough that its filter ringing misses kNanFrame

void PutLe(Bytes& b, u32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A stereo 32-bit float WAV of `samples` (interleaved).
Bytes FloatWav(const std::vector<float>& samples) {
  Bytes b;
  const u32 dataBytes = static_cast<u32>(samples.size() * 4);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  PutLe(b, 4 + 26 + 8 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(b, 18, 4);
  PutLe(b, 3, 2);
  PutLe(b, 2, 2);
  PutLe(b, kRate, 4);
  PutLe(b, kRate * 8, 4);
  PutLe(b, 8, 2);
  PutLe(b, 32, 2);
  PutLe(b, 0, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  PutLe(b, dataBytes, 4);
  for (float s : samples) {
    u32 bits;
    std::memcpy(&bits, &s, 4);
    PutLe(b, bits, 4);
  }
  return b;
}

// The samples of a file we wrote, decoded from its bytes without the
// library's readers (which would clean them up): one channel, as doubles, in
// the stored scale (floats as they are, 16-bit integers as integers,
// mu-law as the code bytes).
struct Decoded {
  u32 channels = 0;
  std::vector<double> samples;  // interleaved
};

u32 Le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}
u32 Be32(const Bytes& b, size_t at) {
  return static_cast<u32>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

enum class Stored { kFloat32Le, kFloat64Le, kPcm16Le, kFloat32Be, kMuLaw };

Decoded DecodeOutput(const std::string& path, Stored stored) {
  const Bytes b = test::ReadWholeFile(path);
  Decoded d;
  size_t at = 0;
  size_t end = 0;
  if (stored == Stored::kFloat32Be || stored == Stored::kMuLaw) {
    if (b.size() < 24) return d;
    at = Be32(b, 4);
    end = b.size();
    d.channels = Be32(b, 20);
  } else {
    for (size_t pos = 12; pos + 8 <= b.size(); pos += 8 + ((Le32(b, pos + 4) + 1) & ~1u)) {
      if (std::memcmp(&b[pos], "fmt ", 4) == 0) d.channels = b[pos + 10] | b[pos + 11] << 8;
      if (std::memcmp(&b[pos], "data", 4) == 0) {
        at = pos + 8;
        end = std::min(b.size(), at + Le32(b, pos + 4));
        break;
      }
    }
  }
  while (at < end) {
    switch (stored) {
      case Stored::kFloat32Le: {
        const u32 bits = Le32(b, at);
        float v;
        std::memcpy(&v, &bits, 4);
        d.samples.push_back(v);
        at += 4;
        break;
      }
      case Stored::kFloat32Be: {
        const u32 bits = Be32(b, at);
        float v;
        std::memcpy(&v, &bits, 4);
        d.samples.push_back(v);
        at += 4;
        break;
      }
      case Stored::kFloat64Le: {
        const std::uint64_t bits = Le32(b, at) | std::uint64_t{Le32(b, at + 4)} << 32;
        double v;
        std::memcpy(&v, &bits, 8);
        d.samples.push_back(v);
        at += 8;
        break;
      }
      case Stored::kPcm16Le:
        d.samples.push_back(static_cast<std::int16_t>(b[at] | b[at + 1] << 8));
        at += 2;
        break;
      case Stored::kMuLaw:
        d.samples.push_back(b[at]);
        at += 1;
        break;
    }
  }
  return d;
}

// How far a sample may stray from silence in each stored form: floats not at
// all, 16-bit integers by the half step that 0.0 rounds to, mu-law codes are
// the two zero codes.
bool IsSilence(Stored stored, double v) {
  switch (stored) {
    case Stored::kPcm16Le:
      return std::abs(v) <= 1.0;
    case Stored::kMuLaw:
      return v == 0xFF || v == 0x7F;
    default:
      return v == 0.0;
  }
}

struct PathCase {
  const char* what;
  const char* output;
  const char* subFormat;
  int channels;
  u32 rate;
  Stored stored;
};

const PathCase kPaths[] = {
    {"float, nothing changed", "nf-float.wav", "Float 32-bit", 0, 0, Stored::kFloat32Le},
    {"double, resampled", "nf-double.wav", "Float 64-bit", 0, 22050, Stored::kFloat64Le},
    {"16-bit, nothing changed", "nf-pcm16.wav", "PCM 16-bit", 0, 0, Stored::kPcm16Le},
    {"16-bit mono 22050, as audioWAV2PCM16", "nf-export.wav", "PCM 16-bit", 1, 22050,
     Stored::kPcm16Le},
    {"mu-law mono 8000 AU, as audioWAV2AU", "nf-export.au", "mu-Law", 1, 8000, Stored::kMuLaw},
    {"float AU, three channels at 48000", "nf-float.au", "Float 32-bit", 3, 48000,
     Stored::kFloat32Be},
    {"float mono, channels mixed only", "nf-mono.wav", "Float 32-bit", 1, 0, Stored::kFloat32Le},
};

class NonFiniteSamples : public testing::Test {
 protected:
  const test::ScopedQuantizerMode quantizer_{0};  // plain rounding, so silence is exact
};

ResultCode ConvertPath(const std::string& in, const PathCase& c) {
  AudioConverter converter(LibraryRegistry());
  return converter.Convert(in.c_str(), test::ScratchPath(c.output).c_str(), c.subFormat, c.channels,
                           c.rate, kAutoFormat, kAutoFormat);
}

TEST_F(NonFiniteSamples, ANanIsSilenceAndAnInfinityIsFullScaleOnEveryPath) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> samples(size_t{kFrames} * 2, 0.0f);
  samples[kNanFrame * 2] = nan;
  samples[kNanFrame * 2 + 1] = -nan;
  samples[kInfFrame * 2] = inf;
  samples[kInfFrame * 2 + 1] = -inf;
  const std::string in = test::ScratchPath("non-finite.wav");
  test::WriteWholeFile(in, FloatWav(samples));

  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ConvertPath(in, c), kOk);
    const Decoded out = DecodeOutput(c.output, c.stored);
    ASSERT_GT(out.channels, 0u);
    ASSERT_FALSE(out.samples.empty());
    const u32 rate = c.rate != 0 ? c.rate : kRate;
    const size_t frames = out.samples.size() / out.channels;
    const size_t nanAt = size_t{kNanFrame} * rate / kRate;
    const size_t infAt = size_t{kInfFrame} * rate / kRate;
    // The rate converter spreads an impulse over some tens of output frames.
    const size_t ringing = size_t{400} * rate / kRate + 40;
    bool loudNearInf = false;
    for (size_t f = 0; f < frames; ++f) {
      for (u32 ch = 0; ch < out.channels; ++ch) {
        const double v = out.samples[f * out.channels + ch];
        ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
        // Around the NaN and everywhere else away from the infinities the
        // input was silence, and so must the output be.
        const bool nearInf = f + ringing >= infAt && f <= infAt + ringing;
        if (!nearInf) {
          ASSERT_TRUE(IsSilence(c.stored, v))
              << "frame " << f << " value " << v
              << (f + 50 >= nanAt && f <= nanAt + 50 ? " (the NaN)" : "");
        } else if (!IsSilence(c.stored, v)) {
          loudNearInf = true;
        }
      }
    }
    // Two infinities of opposite sign cancel when the channels are mixed.
    if (c.channels != 1) {
      EXPECT_TRUE(loudNearInf);
    }
  }
}

TEST_F(NonFiniteSamples, TheStoredInfinitiesBecomeExactlyFullScale) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> samples(size_t{kFrames} * 2, 0.25f);
  samples[kInfFrame * 2] = inf;
  samples[kInfFrame * 2 + 1] = -inf;
  const std::string in = test::ScratchPath("infinite.wav");
  test::WriteWholeFile(in, FloatWav(samples));
  const PathCase& c = kPaths[0];
  ASSERT_EQ(ConvertPath(in, c), kOk);
  const Decoded out = DecodeOutput(c.output, c.stored);
  ASSERT_EQ(out.samples.size(), samples.size());
  EXPECT_EQ(out.samples[kInfFrame * 2], 1.0);
  EXPECT_EQ(out.samples[kInfFrame * 2 + 1], -1.0);
  EXPECT_EQ(out.samples[kInfFrame * 2 + 2], 0.25);
}

// NaN and infinities every few samples, on silence: what used to come out as
// full-scale noise or a constant offset is silence with full-scale clicks of
// alternating sign, whose average stays near zero.
TEST_F(NonFiniteSamples, FrequentNonFiniteSamplesGiveNoOffset) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> samples(size_t{kFrames} * 2, 0.0f);
  for (size_t i = 0; i < samples.size(); i += 3) samples[i] = nan;
  const std::string nanIn = test::ScratchPath("nan-every-third.wav");
  test::WriteWholeFile(nanIn, FloatWav(samples));
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ConvertPath(nanIn, c), kOk);
    const Decoded out = DecodeOutput(c.output, c.stored);
    ASSERT_FALSE(out.samples.empty());
    for (size_t i = 0; i < out.samples.size(); ++i) {
      ASSERT_TRUE(IsSilence(c.stored, out.samples[i])) << "sample " << i;
    }
  }

  for (size_t i = 0; i < samples.size(); i += 3) samples[i] = (i / 6) % 2 == 0 ? inf : -inf;
  const std::string infIn = test::ScratchPath("inf-every-third.wav");
  test::WriteWholeFile(infIn, FloatWav(samples));
  for (const PathCase& c : kPaths) {
    if (c.stored == Stored::kMuLaw) continue;  // codes, not levels
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ConvertPath(infIn, c), kOk);
    const Decoded out = DecodeOutput(c.output, c.stored);
    ASSERT_FALSE(out.samples.empty());
    double sum = 0.0;
    for (double v : out.samples) {
      ASSERT_TRUE(std::isfinite(v));
      sum += v;
    }
    const double fullScale = c.stored == Stored::kPcm16Le ? 32768.0 : 1.0;
    EXPECT_LT(std::abs(sum / out.samples.size()), 0.02 * fullScale);
  }
}

}  // namespace
}  // namespace audio
