// Where a stream starts, damage in the middle of a stream, and free-format
// streams: the decoder takes only confirmed frames, goes on after damage with
// silence in place of the lost frames so that the rest keeps its place in
// time, and follows free-format frames to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DecoderFixtures.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// One frame's byte span in the stream and the index of its first sample in the decoded output.
struct FrameSpan {
  std::size_t offset;
  std::size_t bytes;
  std::size_t firstSample;  // where the frame's samples start in the decoding
};

// Walks the stream with a decoder until DecodeFrame returns 0 or less. Each positive return is
// that frame's sample count, added up to give the next frame's firstSample.
std::vector<FrameSpan> Frames(const Bytes& stream) {
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  std::vector<FrameSpan> frames;
  std::size_t sample = 0;
  for (int n; (n = decoder.DecodeFrame(nullptr, false)) > 0;
       sample += static_cast<std::size_t>(n)) {
    frames.push_back(
        {static_cast<std::size_t>(decoder.frameOffset()), decoder.frameBytes(), sample});
  }
  return frames;
}

// The first frame whose decoding no longer depends on bytes before `end`:
// past the Layer III main data that may lie up to 511 bytes back, and past
// the filter histories (up to 512 samples and one granule's overlap) that a
// gap clears.
std::size_t FirstSettledFrame(const std::vector<FrameSpan>& frames, std::size_t end) {
  // Skips every frame starting before end + 512, then two more. Example: 400-byte frames at
  // offsets 0, 400, 800, 1200, 1600 and end 1000 leave offsets below 1512 at indexes 0 to 3, so
  // next is 4 and the result is 6. Callers must check that the result is within frames.
  std::size_t next = 0;
  while (next < frames.size() && frames[next].offset < end + 512) ++next;
  return next + 2;
}

// The same stream decoded twice, with and without buffers, must agree.
DecodedStream DecodeChecked(const Bytes& stream) {
  // Only the per-frame sample counts of the two decodings are compared, not the samples
  // themselves.
  const DecodedStream decoded = DecodeBytes(stream);
  EXPECT_EQ(DecodeBytes(stream, false).frameSamples, decoded.frameSamples);
  return decoded;
}

// Copies at most count samples starting at from, stopping early at the end of the vector, as
// doubles for SnrDb.
std::vector<double> Slice(const std::vector<float>& samples, std::size_t from, std::size_t count) {
  std::vector<double> out;
  for (std::size_t i = from; i < from + count && i < samples.size(); ++i) out.push_back(samples[i]);
  return out;
}

TEST(ConfirmedSync, RandomBytesHoldNoStream) {
  // Ten seeds of 20000 random bytes each; no frame may be confirmed in any of them.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Bytes bytes(20000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(rng());
    EXPECT_TRUE(DecodeChecked(bytes).frameSamples.empty());
  }
}

TEST(ConfirmedSync, AFrameStartsAStreamOnlyWhenTheNextHeaderOrTheEndFollows) {
  for (const char* name : {"l1-fl1", "l2-fl12", "l3-he_48khz", "M2L3_compl24"}) {
    SCOPED_TRACE(name);
    const Bytes stream = VectorBytes(name);
    const std::vector<FrameSpan> frames = Frames(stream);
    ASSERT_GT(frames.size(), 3u);
    // Exactly the bytes of frame 0, ending where frame 1's header starts.
    const Bytes first(stream.begin(),
                      stream.begin() + static_cast<std::ptrdiff_t>(frames[1].offset));
    struct Case {
      const char* what;
      Bytes bytes;
      std::size_t frames;
    };
    // A lone frame is confirmed by reaching the end of the input. Junk after it, or a header with
    // its layer field flipped (byte 1 XOR 0x06), leaves nothing confirmed. Five junk bytes in
    // front still yield every frame.
    const Case cases[] = {
        {"one frame that fills the input", first, 1},
        {"one frame and junk after it", Join({first, Bytes{0x12, 0x34, 0x56, 0x78, 0x9A}}), 0},
        {"one frame and a header of another layer",
         Join({first,
               Bytes{0xFF, static_cast<std::uint8_t>(stream[1] ^ 0x06), stream[2], stream[3]}}),
         0},
        {"junk, then the stream", Join({Bytes{0xFF, 0xFB, 0x90, 0x00, 0x01}, stream}),
         frames.size()},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(DecodeChecked(c.bytes).frameSamples.size(), c.frames) << c.what;
    }
  }
}

// Random bytes over part of a stream: the frames after the damage come out
// where they belong, and the stream keeps its length.
TEST(DamageRecovery, RandomBytesOverTheMiddleCostOnlyTheDamagedFrames) {
  // at and size give the damaged byte range. constantBitrate chooses between an exact and a
  // one-frame length check.
  struct Case {
    const char* name;
    double at;         // where the damage starts, as a part of the stream
    std::size_t size;  // bytes overwritten
    bool constantBitrate;
  };
  const Case cases[] = {
      {"l1-fl1", 0.4, 2000, true},
      {"l1-fl7", 0.5, 900, true},
      {"l2-fl10", 0.4, 2000, true},
      {"l2-fl12", 0.5, 600, true},
      {"l3-si", 0.4, 700, true},
      {"l3-compl", 0.3, 2000, true},
      {"l3-hecommon", 0.2, 2000, true},
      {"l3-he_mode", 0.6, 2000, true},
      {"M2L3_compl24", 0.4, 2000, true},
      {"M2L3_noise", 0.5, 3000, true},
      {"l3-he_48khz", 0.4, 2000, false},
      {"l3-he_44khz", 0.3, 2000, false},
      {"M2L3_bitrate_22_all", 0.5, 2000, false},
  };
  // One fixed seed across all cases, so each run overwrites the same bytes.
  std::mt19937 rng(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = VectorBytes(c.name);
    const DecodedStream original = DecodeChecked(stream);
    const std::vector<FrameSpan> frames = Frames(stream);
    ASSERT_EQ(frames.size(), original.frameSamples.size());
    // Samples per frame, taken from frame 0, used as the length tolerance for the variable-rate
    // streams.
    const std::size_t frameSamples = static_cast<std::size_t>(original.frameSamples[0]);

    Bytes damaged = stream;
    // Example: at 0.4 of a 10000-byte stream with size 2000 gives from 4000 and to 6000.
    const std::size_t from = static_cast<std::size_t>(c.at * static_cast<double>(stream.size()));
    const std::size_t to = from + c.size;
    ASSERT_LT(to, stream.size());
    for (std::size_t i = from; i < to; ++i) damaged[i] = static_cast<std::uint8_t>(rng());
    const DecodedStream decoded = DecodeChecked(damaged);

    // With a constant bit rate every lost frame is replaced by exactly one frame of silence, so
    // the length matches. Otherwise the damaged span's frame count is not known, so the length may
    // differ by one frame.
    if (c.constantBitrate) {
      EXPECT_EQ(decoded.Length(), original.Length());
    } else {
      EXPECT_NEAR(static_cast<double>(decoded.Length()), static_cast<double>(original.Length()),
                  static_cast<double>(frameSamples));
    }
    ASSERT_EQ(decoded.channels.size(), original.channels.size());

    // Frames before the damage are untouched.
    std::size_t intact = 0;
    while (intact < frames.size() && frames[intact].offset + frames[intact].bytes <= from) ++intact;
    // intact counts the frames that end at or before from. before is where the first touched frame
    // starts, and everything ahead of it must match bit for bit.
    const std::size_t before = frames[intact].firstSample;
    // Samples from the settled frame on are compared over at most one second (sampleRate samples)
    // or to the end of the stream.
    const std::size_t settled = FirstSettledFrame(frames, to);
    ASSERT_LT(settled, frames.size());
    const std::size_t after = frames[settled].firstSample;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(original.sampleRate),
                                                    original.Length() - after);
    for (std::size_t ch = 0; ch < original.channels.size(); ++ch) {
      SCOPED_TRACE(ch);
      EXPECT_TRUE(std::equal(original.channels[ch].begin(),
                             original.channels[ch].begin() + static_cast<std::ptrdiff_t>(before),
                             decoded.channels[ch].begin()));
      if (c.constantBitrate) {
        // At least 80 dB after settling, checked only at a constant bit rate, where the samples
        // keep their positions.
        const double snr = SnrDb(Slice(original.channels[ch], after, count),
                                 Slice(decoded.channels[ch], after, count));
        EXPECT_GE(snr, 80.0);
      }
    }
  }
}

// Sets the 9-bit big_values field of the first granule's first channel of
// the frame at `offset` to 511, which no granule can hold.
void BreakSideInfo(Bytes* stream, std::size_t offset) {
  const std::uint8_t* h = stream->data() + offset;
  // Version bits equal to 3 mean MPEG-1, channel mode 3 means mono, and a protection bit of 0
  // means a 16-bit CRC follows the 4-byte header.
  const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
  const bool mono = (h[3] >> 6) == 3;
  const bool crc = (h[1] & 1) == 0;
  const std::size_t sideInfo = offset + 4 + (crc ? 2 : 0);
  // big_values follows main_data_begin, private bits, scfsi (MPEG-1 only) and part2_3_length. That
  // gives 9+5+4+12 = 30 for MPEG-1 mono, 9+3+8+12 = 32 for stereo, and 8+1+12 = 21 or 8+2+12 = 22
  // for MPEG-2.
  const std::size_t bit = sideInfo * 8 + (mpeg1 ? (mono ? 30 : 32) : (mono ? 21 : 22));
  // Sets the 9 bits to 1, most significant bit first within each byte, so the field reads 511.
  for (std::size_t b = bit; b < bit + 9; ++b)
    (*stream)[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
}

TEST(DamageRecovery, FrameWithInvalidSideInformationIsSilence) {
  for (const char* name : {"l3-si", "l3-hecommon", "l3-he_48khz", "M2L3_compl24", "M2L3_noise"}) {
    SCOPED_TRACE(name);
    const Bytes stream = VectorBytes(name);
    const DecodedStream original = DecodeChecked(stream);
    const std::vector<FrameSpan> frames = Frames(stream);
    const std::size_t k = frames.size() / 2;
    Bytes damaged = stream;
    BreakSideInfo(&damaged, frames[k].offset);
    const DecodedStream decoded = DecodeChecked(damaged);
    // The broken frame keeps its place: the frame sample counts are unchanged.
    EXPECT_EQ(decoded.frameSamples, original.frameSamples);
    const std::size_t start = frames[k].firstSample;
    const std::size_t end = start + static_cast<std::size_t>(original.frameSamples[k]);
    for (std::size_t ch = 0; ch < original.channels.size(); ++ch) {
      SCOPED_TRACE(ch);
      EXPECT_TRUE(std::equal(original.channels[ch].begin(),
                             original.channels[ch].begin() + static_cast<std::ptrdiff_t>(start),
                             decoded.channels[ch].begin()));
      // The broken frame's own samples are all exactly zero.
      EXPECT_TRUE(std::all_of(decoded.channels[ch].begin() + static_cast<std::ptrdiff_t>(start),
                              decoded.channels[ch].begin() + static_cast<std::ptrdiff_t>(end),
                              [](float x) { return x == 0.0f; }));
    }
  }
}

// A constant-bit-rate stream with the bit-rate index of every header set to
// 0: the same frames, in free format.
Bytes ToFreeFormat(const Bytes& stream) {
  Bytes out = stream;
  // Clears the top four bits of header byte 2, the bit-rate index, leaving the rest of that byte
  // as it was.
  for (const FrameSpan& f : Frames(stream)) out[f.offset + 2] &= 0x0F;
  return out;
}

const char* const kConstantBitrateVectors[] = {"l1-fl1",      "l1-fl7",       "l2-fl10",
                                               "l2-fl12",     "l3-si",        "l3-compl",
                                               "l3-hecommon", "M2L3_compl24", "M2L3_noise"};

TEST(FreeFormat, DecodesLikeTheSameFramesWithABitRate) {
  for (const char* name : kConstantBitrateVectors) {
    SCOPED_TRACE(name);
    const Bytes stream = VectorBytes(name);
    const DecodedStream original = DecodeChecked(stream);
    const DecodedStream free = DecodeChecked(ToFreeFormat(stream));
    EXPECT_EQ(free.frameSamples, original.frameSamples);
    // Samples must be identical, not merely close.
    EXPECT_EQ(free.channels, original.channels);
  }
}

TEST(FreeFormat, NeedsASecondHeaderToKnowTheFrameLength) {
  for (const char* name : {"l1-fl7", "l2-fl12", "l3-si"}) {
    SCOPED_TRACE(name);
    const Bytes stream = ToFreeFormat(VectorBytes(name));
    const std::vector<FrameSpan> frames = Frames(stream);
    ASSERT_GT(frames.size(), 3u);
    const auto prefix = [&](std::size_t n) {
      return Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(frames[n].offset));
    };
    // Frame 0 alone decodes to nothing, because its length is known only from the next header.
    // With frames 0 and 1 both come out, the second confirmed by the end of the input.
    EXPECT_EQ(DecodeChecked(prefix(1)).frameSamples.size(), 0u);
    EXPECT_EQ(DecodeChecked(prefix(2)).frameSamples.size(), 2u);
  }
}

TEST(FreeFormat, DamagedHeaderInTheMiddleKeepsTheTimeLine) {
  for (const char* name : kConstantBitrateVectors) {
    SCOPED_TRACE(name);
    const Bytes stream = ToFreeFormat(VectorBytes(name));
    const DecodedStream original = DecodeChecked(stream);
    const std::vector<FrameSpan> frames = Frames(stream);
    const std::size_t k = frames.size() / 2;
    for (std::uint8_t broken : {0x00, 0xFF}) {
      Bytes damaged = stream;
      // For 0x00 the sync is gone and byte 2 is left as it was. For 0xFF byte 2 becomes 0xFF, so
      // the bit-rate index is 15.
      damaged[frames[k].offset + 1] = broken;  // no sync, or bit-rate index 15
      damaged[frames[k].offset + 2] |= broken;
      const DecodedStream decoded = DecodeChecked(damaged);
      // Equal frame counts mean the lost frame is filled in, keeping every later frame at its
      // time.
      EXPECT_EQ(decoded.frameSamples, original.frameSamples);
      const std::size_t settled = FirstSettledFrame(frames, frames[k].offset + frames[k].bytes);
      ASSERT_LT(settled, frames.size());
      const std::size_t after = frames[settled].firstSample;
      for (std::size_t ch = 0; ch < original.channels.size(); ++ch) {
        // Compared only from the settled frame to the end, since the frames between the damage and
        // that frame may differ.
        EXPECT_TRUE(std::equal(original.channels[ch].begin() + static_cast<std::ptrdiff_t>(after),
                               original.channels[ch].end(),
                               decoded.channels[ch].begin() + static_cast<std::ptrdiff_t>(after)))
            << "channel " << ch;
      }
    }
  }
}

}  // namespace
}  // namespace audio::test
