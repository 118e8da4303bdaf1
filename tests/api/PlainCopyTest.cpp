// A conversion that keeps the rate and the channels and stores integers at
// least as wide as the input's copies the samples exactly, whatever the
// quantizer mode; everywhere else the quantizer still decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/CopyQuantizer.h"
#include "core/Quantizer.h"
#include "core/SampleFormat.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of value, most significant first when bigEndian. For example,
// 0x012345 with 3 bytes gives 01 23 45 big-endian and 45 23 01 little-endian.
void Put(Bytes* out, std::uint32_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out->push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// Stored samples covering the whole range of `bits` signed integers,
// including both ends, as a little-endian two's-complement sequence.
std::vector<std::int32_t> Samples(int bits, int count) {
  // The bounds are computed in 64 bits. For 24 bits, low is -8388608 and high is 8388607.
  const std::int64_t low = -(std::int64_t{1} << (bits - 1));
  const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1;
  // The first five samples fix both ends of the range, zero and its two neighbours, so every call
  // tests the extremes. The rest are pseudo-random.
  std::vector<std::int32_t> samples = {static_cast<std::int32_t>(low),
                                       static_cast<std::int32_t>(high), 0, -1, 1};
  std::uint32_t seed = 12345;
  while (static_cast<int>(samples.size()) < count) {
    // A linear congruential step modulo 2^32 from a fixed seed gives the same sequence on every
    // run. seed % (high - low + 1) maps it into the range: for 8 bits, a value 0..255 added to
    // -128.
    seed = seed * 1664525u + 1013904223u;
    samples.push_back(
        static_cast<std::int32_t>(low + static_cast<std::int64_t>(seed % (high - low + 1))));
  }
  return samples;
}

// A file of `channels` interleaved channels holding `samples`.
Bytes MakeFile(bool au, int bits, int channels, const std::vector<std::int32_t>& samples) {
  Bytes data;
  for (std::int32_t s : samples) {
    // WAV stores 8-bit samples offset by 128.
    const std::uint32_t stored =
        !au && bits == 8 ? static_cast<std::uint32_t>(s + 128) : static_cast<std::uint32_t>(s);
    Put(&data, stored, bits / 8, au);
  }
  Bytes file;
  const std::uint32_t rate = 44100;
  // The AU header is six big-endian words: magic, data offset 24 (the header's own length), data
  // size, an encoding code of 2, 3 or 4 for 8, 16 or otherwise 24 bits, rate, and channels.
  if (au) {
    file = {'.', 's', 'n', 'd'};
    Put(&file, 24, 4, true);
    Put(&file, static_cast<std::uint32_t>(data.size()), 4, true);
    Put(&file, bits == 8 ? 2 : bits == 16 ? 3 : 4, 4, true);
    Put(&file, rate, 4, true);
    Put(&file, static_cast<std::uint32_t>(channels), 4, true);
  } else {
    // The RIFF size of 36 plus data counts "WAVE" (4 bytes), the fmt chunk (24) and the data chunk
    // header (8). Stereo 16-bit gives a block align of 4 and a byte rate of 176400.
    file = {'R', 'I', 'F', 'F'};
    Put(&file, static_cast<std::uint32_t>(36 + data.size()), 4, false);
    // Iterating the std::string yields the 8 characters without the terminating zero.
    for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<std::uint8_t>(c));
    Put(&file, 16, 4, false);
    Put(&file, 1, 2, false);
    Put(&file, static_cast<std::uint32_t>(channels), 2, false);
    Put(&file, rate, 4, false);
    Put(&file, rate * static_cast<std::uint32_t>(channels * bits / 8), 4, false);
    Put(&file, static_cast<std::uint32_t>(channels * bits / 8), 2, false);
    Put(&file, static_cast<std::uint32_t>(bits), 2, false);
    for (char c : std::string("data")) file.push_back(static_cast<std::uint8_t>(c));
    Put(&file, static_cast<std::uint32_t>(data.size()), 4, false);
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// The sample bytes of a written file: after the "data" chunk header of a WAV
// file or the header of an AU file, `size` bytes.
Bytes SampleBytes(const Bytes& file, bool au, size_t size) {
  // For AU, the start is the data offset read big-endian from bytes 4 to 7. For WAV, it is the
  // first "data" found by scanning byte by byte from offset 12, not by walking the chunks.
  size_t start = 0;
  if (au) {
    start = (size_t{file[4]} << 24) | (size_t{file[5]} << 16) | (size_t{file[6]} << 8) | file[7];
  } else {
    for (size_t i = 12; i + 8 <= file.size(); ++i) {
      if (file[i] == 'd' && file[i + 1] == 'a' && file[i + 2] == 't' && file[i + 3] == 'a') {
        start = i + 8;
        break;
      }
    }
  }
  // A start of 0 means no "data" was found. Both that case and a file too short for `size` give an
  // empty result.
  if (start == 0 || start + size > file.size()) return {};
  return Bytes(file.begin() + static_cast<long>(start),
               file.begin() + static_cast<long>(start + size));
}

// Format "PCM <bits>-bit" with channels 0 and rate 0 keeps both the width and the stream. Only the
// sample bytes are compared, so headers may differ, but the samples must match the input in every
// listed quantizer mode.
TEST(PlainCopy, SameWidthCopiesAreBitExactInEveryQuantizerMode) {
  for (const bool au : {false, true}) {
    for (const int bits : {8, 16, 24}) {
      const std::vector<std::int32_t> samples = Samples(bits, 20000);
      const std::string in = audio::test::ScratchPath(au ? "copy-in.au" : "copy-in.wav");
      const Bytes original = MakeFile(au, bits, 2, samples);
      audio::test::WriteWholeFile(in, original);
      const std::string format = "PCM " + std::to_string(bits) + "-bit";
      for (const int mode : {0, 1, 2, 3, 5, 6, 7, 9}) {
        const audio::test::ScopedQuantizerMode quantizer(mode);
        const std::string out = audio::test::ScratchPath(au ? "copy-out.au" : "copy-out.wav");
        audio::AudioConverter converter(audio::LibraryRegistry());
        ASSERT_EQ(converter.Convert(in.c_str(), out.c_str(), format.c_str(), 0, 0,
                                    audio::kAutoFormat, audio::kAutoFormat),
                  audio::kOk);
        // The size counts samples across both channels. For example, 20000 samples at 24 bits are
        // 60000 bytes.
        const size_t size = samples.size() * static_cast<size_t>(bits / 8);
        EXPECT_EQ(SampleBytes(audio::test::ReadWholeFile(out), au, size),
                  SampleBytes(original, au, size))
            << (au ? "AU " : "WAV ") << bits << "-bit, quantizer mode " << mode;
      }
    }
  }
}

// Each expected sample is the input shifted left by the width difference. For 8 to 16 bits, -1
// becomes -256 and 127 becomes 32512.
TEST(PlainCopy, WiderOutputsAppendZeroBits) {
  const struct {
    int from;
    int to;
  } cases[] = {{8, 16}, {8, 24}, {16, 24}, {16, 32}, {24, 32}, {8, 32}};
  for (const auto& c : cases) {
    const std::vector<std::int32_t> samples = Samples(c.from, 5000);
    const std::string in = audio::test::ScratchPath("widen-in.wav");
    audio::test::WriteWholeFile(in, MakeFile(false, c.from, 1, samples));
    std::vector<std::int32_t> expected;
    for (std::int32_t s : samples)
      expected.push_back(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << (c.to - c.from)));
    // The expected bytes come from MakeFile's own encoder at the wider width, cut back to the
    // sample bytes.
    const Bytes wanted = SampleBytes(MakeFile(false, c.to, 1, expected), false,
                                     expected.size() * static_cast<size_t>(c.to / 8));
    const std::string out = audio::test::ScratchPath("widen-out.wav");
    const std::string format = "PCM " + std::to_string(c.to) + "-bit";
    audio::AudioConverter converter(audio::LibraryRegistry());
    ASSERT_EQ(converter.Convert(in.c_str(), out.c_str(), format.c_str(), 0, 0, audio::kAutoFormat,
                                audio::kAutoFormat),
              audio::kOk);
    EXPECT_EQ(SampleBytes(audio::test::ReadWholeFile(out), false, wanted.size()), wanted)
        << c.from << " to " << c.to;
  }
}

// The whole output files from modes 0 and 1 are compared, and they must differ for each case.
TEST(PlainCopy, ChangedStreamsStillGoThroughTheQuantizer) {
  // A narrower output, another rate or another channel count: the dither of
  // mode 1 and plain rounding of mode 0 give different samples.
  const struct {
    int bits;
    const char* format;
    int channels;
    unsigned rate;
  } cases[] = {
      {16, "PCM 8-bit", 0, 0},
      {16, "PCM 16-bit", 1, 0},
      {16, "PCM 16-bit", 0, 22050},
  };
  for (const auto& c : cases) {
    const std::string in = audio::test::ScratchPath("changed-in.wav");
    audio::test::WriteWholeFile(in, MakeFile(false, c.bits, 2, Samples(c.bits, 20000)));
    Bytes outputs[2];
    for (const int mode : {0, 1}) {
      const audio::test::ScopedQuantizerMode quantizer(mode);
      const std::string out = audio::test::ScratchPath("changed-out.wav");
      audio::AudioConverter converter(audio::LibraryRegistry());
      ASSERT_EQ(converter.Convert(in.c_str(), out.c_str(), c.format, c.channels, c.rate,
                                  audio::kAutoFormat, audio::kAutoFormat),
                audio::kOk);
      // outputs is indexed by the quantizer mode, 0 or 1.
      outputs[mode] = audio::test::ReadWholeFile(out);
    }
    EXPECT_NE(outputs[0], outputs[1]) << c.format << " " << c.channels << " " << c.rate;
  }
}

// Every value of each width goes through the readers' StoredToPlanar. ExactSample must map the
// resulting float back to the same integer at that width, and to the value shifted to the top bits
// at 32.
TEST(ExactSample, InvertsTheReadersMappingForEveryValue) {
  for (const int bits : {8, 16, 24}) {
    const std::int32_t low = -(1 << (bits - 1));
    const std::int32_t high = (1 << (bits - 1)) - 1;
    int wrong = 0;
    for (std::int32_t s = low; s <= high; ++s) {
      // The readers' own conversion of the stored sample.
      std::uint8_t stored[3] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                                static_cast<std::uint8_t>(s >> 16)};
      const audio::SampleFormat format = bits == 8    ? audio::SampleFormat::kPcm8
                                         : bits == 16 ? audio::SampleFormat::kPcm16
                                                      : audio::SampleFormat::kPcm24;
      // x receives the single sample of the one channel, through the one-entry planar array.
      float x = 0;
      float* planar[1] = {&x};
      audio::StoredToPlanar(format, false, stored, 1, 1, planar);
      if (audio::ExactSample(x, bits, bits) != s) ++wrong;
      if (audio::ExactSample(x, bits, 32) !=
          static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << (32 - bits)))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << bits << "-bit";
  }
  // Values beyond full scale saturate at the ends of the 16-bit range.
  EXPECT_EQ(audio::ExactSample(2.0f, 16, 16), 32767);
  EXPECT_EQ(audio::ExactSample(-2.0f, 16, 16), -32768);
}

}  // namespace
