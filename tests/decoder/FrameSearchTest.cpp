// Finding frames: runs of 0xFF, headers beginning FF FF, invalid headers and
// garbage between frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecoderFixtures.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

void ExpectSameDecoding(const DecodedStream& expected, const DecodedStream& actual) {
  ASSERT_EQ(actual.frameSamples, expected.frameSamples);
  ASSERT_EQ(actual.channels.size(), expected.channels.size());
  for (std::size_t c = 0; c < expected.channels.size(); ++c) {
    EXPECT_EQ(actual.channels[c], expected.channels[c]) << "channel " << c;
  }
}

TEST(FrameSearch, LayerOneHeadersBeginningFFFFAreFound) {
  for (const char* name : {"l1-fl4", "l1-fl8"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = VectorBytes(name);
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes[0], 0xFF);
    ASSERT_EQ(bytes[1], 0xFF);
    const DecodedStream s = DecodeBytes(bytes);
    EXPECT_EQ(s.frameSamples.size(), 49u);
    EXPECT_EQ(s.streamType, "MPEG-1 layer I");
  }
}

// Bytes put in front of a stream must neither hide its first frame nor add
// one: each prefix is an invalid header or the start of one, so that the
// frame search has to resume inside it.
TEST(FrameSearch, PrefixesBeforeTheFirstHeaderAreSkipped) {
  const Bytes prefixes[] = {
      {0xFF},
      {0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFA, 0xFF},        // Layer III header whose bitrate field is 15
      {0xFF, 0xFB, 0xF0},        // ditto, and the real header starts at its last byte
      {0xFF, 0xE8, 0x00},        // version 1
      {0xFF, 0xF9, 0xFF},        // layer field 0
      {0xFF, 0xFB, 0x9C, 0xFF},  // sample-rate field 3
      {0x00, 0x12, 0xFF, 0xE0, 0x47},
  };
  for (const char* name : {"l3-si", "l2-fl13", "l1-fl4", "M2L3_compl24"}) {
    SCOPED_TRACE(name);
    const Bytes stream = VectorBytes(name);
    const DecodedStream expected = DecodeBytes(stream);
    ASSERT_GT(expected.frameSamples.size(), 10u);
    for (const Bytes& prefix : prefixes) {
      SCOPED_TRACE(::testing::PrintToString(prefix));
      ExpectSameDecoding(expected, DecodeBytes(Concat(prefix, stream)));
    }
  }
}

// Offsets of the first `count` frames of a stream, found as the decoder
// leaves them.
std::vector<std::size_t> FrameEnds(const Bytes& stream, int count) {
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  std::vector<std::size_t> ends;
  for (int i = 0; i < count && decoder.DecodeFrame(nullptr, false) > 0; ++i) {
    ends.push_back(static_cast<std::size_t>(decoder.frameOffset() + decoder.frameBytes()));
  }
  return ends;
}

TEST(FrameSearch, InvalidHeadersAndGarbageBetweenFramesAreSkipped) {
  const Bytes inserts[] = {
      {0xFF, 0xE8, 0x00, 0x00},              // version 1
      {0xFF, 0xF9, 0x00, 0x00},              // layer field 0
      {0xFF, 0xFB, 0xF0, 0x00},              // bitrate index 15
      {0xFF, 0xFD, 0x0C, 0x00},              // sample-rate field 3
      {0x00, 0x01, 0x7E, 0x20, 0x55, 0x13},  // bytes that hold no sync
  };
  // Layer II frames stand alone; Layer III main data is counted in main-data
  // bytes, so bytes between frames do not disturb the reservoir either.
  for (const char* name : {"l2-fl10", "l3-hecommon"}) {
    SCOPED_TRACE(name);
    const Bytes stream = VectorBytes(name);
    const DecodedStream expected = DecodeBytes(stream);
    const std::vector<std::size_t> ends = FrameEnds(stream, 4);
    ASSERT_EQ(ends.size(), 4u);
    for (const Bytes& insert : inserts) {
      SCOPED_TRACE(::testing::PrintToString(insert));
      Bytes damaged(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(ends[2]));
      damaged.insert(damaged.end(), insert.begin(), insert.end());
      damaged.insert(damaged.end(), stream.begin() + static_cast<std::ptrdiff_t>(ends[2]),
                     stream.end());
      ExpectSameDecoding(expected, DecodeBytes(damaged));
    }
  }
}

}  // namespace
}  // namespace audio::test
