// Frames whose header is intact but whose data cannot be what an encoder
// wrote are silence of their length, as lost frames are, instead of noise:
// Layer I allocation 15, Layer II grouped codes beyond their three samples,
// Layer III granules whose data needs more bits than part2_3_length gives or
// than the frame holds. Scale-factor index 63 is not one of them: encoders
// write it (twolame in the last frame of a stream). CRCs stay unchecked: a
// wrong one changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DecoderFixtures.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

struct FrameSpan {
  std::size_t offset;
  std::size_t bytes;
  std::size_t firstSample;
};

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

struct Header {
  bool mpeg1;
  bool mono;
  bool crc;
  int mode;
  int modeExtension;
};

Header HeaderAt(const Bytes& stream, std::size_t offset) {
  const std::uint8_t* h = stream.data() + offset;
  return {((h[1] >> 3) & 3) == 3, (h[3] >> 6) == 3, (h[1] & 1) == 0, h[3] >> 6, (h[3] >> 4) & 3};
}

// The first byte after the header and its CRC.
std::size_t BodyStart(const Bytes& stream, std::size_t offset) {
  return offset + 4 + (HeaderAt(stream, offset).crc ? 2 : 0);
}

void SetBits(Bytes* stream, std::size_t bit, int count, std::uint32_t value) {
  for (int i = 0; i < count; ++i) {
    const std::size_t b = bit + static_cast<std::size_t>(i);
    const auto mask = static_cast<std::uint8_t>(0x80 >> (b % 8));
    if ((value >> (count - 1 - i)) & 1) {
      (*stream)[b / 8] |= mask;
    } else {
      (*stream)[b / 8] &= static_cast<std::uint8_t>(~mask);
    }
  }
}

// Every byte of the frame after its header and CRC set to 0xFF: in Layer I
// allocation 15.
void AllOnes(Bytes* stream, const FrameSpan& frame) {
  std::fill(stream->begin() + static_cast<std::ptrdiff_t>(BodyStart(*stream, frame.offset)),
            stream->begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.bytes), 0xFF);
}

// Random bytes after the header and CRC, as damage leaves them: a Layer II
// frame then has grouped codes beyond their range.
void RandomBody(Bytes* stream, const FrameSpan& frame) {
  std::mt19937 rng(static_cast<unsigned>(frame.offset));
  for (std::size_t i = BodyStart(*stream, frame.offset); i < frame.offset + frame.bytes; ++i)
    (*stream)[i] = static_cast<std::uint8_t>(rng());
}

// Layer III part2_3_length of every granule and channel.
void SetPart23Lengths(Bytes* stream, const FrameSpan& frame, std::uint32_t length) {
  const Header h = HeaderAt(*stream, frame.offset);
  const int channels = h.mono ? 1 : 2;
  const int granules = h.mpeg1 ? 2 : 1;
  const std::size_t first =
      BodyStart(*stream, frame.offset) * 8 + (h.mpeg1 ? (h.mono ? 18 : 20) : (h.mono ? 9 : 10));
  const std::size_t blockBits = h.mpeg1 ? 59 : 63;
  for (int block = 0; block < granules * channels; ++block) {
    SetBits(stream, first + static_cast<std::size_t>(block) * blockBits, 12, length);
  }
}

struct Case {
  const char* what;
  std::vector<const char*> vectors;
  std::function<void(Bytes*, const FrameSpan&)> damage;
};

TEST(DamagedFrame, ImpossibleFieldsMakeTheFrameSilence) {
  const Case cases[] = {
      {"Layer I allocation 15", {"l1-fl1", "l1-fl3", "l1-fl4", "l1-fl7"}, AllOnes},
      {"Layer II random bytes",
       {"l2-fl10", "l2-fl12", "l2-fl13", "l2-fl16", "l2-test32"},
       RandomBody},
      {"Layer III big values past part2_3_length",
       {"l3-si", "l3-hecommon", "l3-he_48khz", "M2L3_compl24", "M2L3_noise"},
       [](Bytes* s, const FrameSpan& f) { SetPart23Lengths(s, f, 1); }},
      {"Layer III granules longer than the frame's data",
       {"l3-si", "l3-hecommon", "l3-compl", "M2L3_noise"},
       [](Bytes* s, const FrameSpan& f) { SetPart23Lengths(s, f, 4095); }},
  };
  for (const Case& c : cases) {
    for (const char* name : c.vectors) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      const Bytes stream = VectorBytes(name);
      const DecodedStream original = DecodeBytes(stream);
      const std::vector<FrameSpan> frames = Frames(stream);
      ASSERT_GT(frames.size(), 8u);
      const std::size_t k = frames.size() / 2;
      Bytes damaged = stream;
      c.damage(&damaged, frames[k]);
      ASSERT_NE(damaged, stream);
      const DecodedStream decoded = DecodeBytes(damaged);
      EXPECT_EQ(DecodeBytes(damaged, false).frameSamples, decoded.frameSamples);
      // The time line is kept and the frames before are untouched.
      EXPECT_EQ(decoded.frameSamples, original.frameSamples);
      ASSERT_EQ(decoded.channels.size(), original.channels.size());
      const std::size_t start = frames[k].firstSample;
      const std::size_t end = start + static_cast<std::size_t>(original.frameSamples[k]);
      for (std::size_t ch = 0; ch < original.channels.size(); ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(std::equal(original.channels[ch].begin(),
                               original.channels[ch].begin() + static_cast<std::ptrdiff_t>(start),
                               decoded.channels[ch].begin()));
        EXPECT_TRUE(std::all_of(decoded.channels[ch].begin() + static_cast<std::ptrdiff_t>(start),
                                decoded.channels[ch].begin() + static_cast<std::ptrdiff_t>(end),
                                [](float x) { return x == 0.0f; }));
      }
    }
  }
}

// Layer III frames whose main data begins in the bytes of a damaged frame
// are passed over too: those bytes are not trusted.
TEST(DamagedFrame, LayerIIIMainDataInADamagedFrameIsNotPlayed) {
  const Bytes stream = VectorBytes("l3-hecommon");
  const std::vector<FrameSpan> frames = Frames(stream);
  const DecodedStream original = DecodeBytes(stream);
  const std::size_t k = frames.size() / 2;
  Bytes damaged = stream;
  SetPart23Lengths(&damaged, frames[k], 1);
  const DecodedStream decoded = DecodeBytes(damaged);
  ASSERT_EQ(decoded.frameSamples, original.frameSamples);
  // The next frame begins its main data before its own bytes (the
  // reservoir), in the damaged frame's.
  const std::size_t start = frames[k + 1].firstSample;
  const std::size_t end = start + static_cast<std::size_t>(original.frameSamples[k + 1]);
  for (const auto& channel : decoded.channels) {
    EXPECT_TRUE(std::all_of(channel.begin() + static_cast<std::ptrdiff_t>(start),
                            channel.begin() + static_cast<std::ptrdiff_t>(end),
                            [](float x) { return x == 0.0f; }));
  }
}

TEST(DamagedFrame, WrongCrcsChangeNothing) {
  int checked = 0;
  for (const char* name :
       {"l1-fl1", "l1-fl2", "l1-fl3", "l1-fl5", "l1-fl6", "l2-fl10", "l2-fl11", "l2-fl12",
        "l2-fl14", "l2-fl15", "l2-fl16", "l3-compl", "l3-si", "l3-hecommon", "M2L3_compl24"}) {
    const Bytes stream = VectorBytes(name);
    const std::vector<FrameSpan> frames = Frames(stream);
    Bytes wrong = stream;
    int flipped = 0;
    for (const FrameSpan& f : frames) {
      if (!HeaderAt(stream, f.offset).crc) continue;
      wrong[f.offset + 4] ^= 0xFF;
      wrong[f.offset + 5] ^= 0x5A;
      ++flipped;
    }
    if (flipped == 0) continue;
    SCOPED_TRACE(name);
    ++checked;
    const DecodedStream original = DecodeBytes(stream);
    const DecodedStream decoded = DecodeBytes(wrong);
    EXPECT_EQ(decoded.frameSamples, original.frameSamples);
    EXPECT_EQ(decoded.channels, original.channels);
  }
  EXPECT_GT(checked, 2);
}

}  // namespace
}  // namespace audio::test
