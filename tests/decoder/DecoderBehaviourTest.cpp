// Decoder driver: counting without buffers, Restart, filling channels, frames
// cut at the end of the input and frames whose main data is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DecoderFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSomeVectors[] = {
    "l1-fl1",    "l1-fl7", "l2-fl13", "l2-fl16", "l3-compl", "l3-he_mode", "M2L3_bitrate_22_all",
    "M2L3_noise"};

TEST(DecoderBehaviour, CountingWithoutBuffersGivesTheSameFrames) {
  for (const char* name : kSomeVectors) {
    SCOPED_TRACE(name);
    const Bytes bytes = VectorBytes(name);
    const DecodedStream decoded = DecodeBytes(bytes, true);
    const DecodedStream counted = DecodeBytes(bytes, false);
    EXPECT_FALSE(decoded.frameSamples.empty());
    EXPECT_EQ(counted.frameSamples, decoded.frameSamples);
    EXPECT_EQ(counted.maxChannels, decoded.maxChannels);
    EXPECT_EQ(counted.sampleRate, decoded.sampleRate);
    EXPECT_EQ(counted.streamType, decoded.streamType);
  }
}

TEST(DecoderBehaviour, FrameSizesAndStreamTypes) {
  struct Case {
    const char* name;
    int samples;
    const char* type;
  };
  const Case cases[] = {{"l1-fl2", 384, "MPEG-1 layer I"},
                        {"l2-fl11", 1152, "MPEG-1 layer II"},
                        {"l2-test32", 1152, "MPEG-2 layer II"},
                        {"l3-si", 1152, "MPEG-1 layer III"},
                        {"M2L3_compl24", 576, "MPEG-2 layer III"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedStream s = DecodeBytes(VectorBytes(c.name));
    ASSERT_FALSE(s.frameSamples.empty());
    EXPECT_TRUE(std::all_of(s.frameSamples.begin(), s.frameSamples.end(),
                            [&](int n) { return n == c.samples; }));
    EXPECT_EQ(s.streamType, c.type);
  }
}

TEST(DecoderBehaviour, TwoPassesAfterRestartAreIdentical) {
  for (const char* name : {"l2-fl16", "l3-he_mode", "l3-sin1k0db"}) {
    SCOPED_TRACE(name);
    MemoryBitStream input(VectorBytes(name));
    MpegAudioDecoder decoder(&input);
    // A counting pass first, as the MPEG reader makes, then two decoding passes.
    decoder.Restart();
    const DecodedStream counted = DecodeAll(decoder, false);
    decoder.Restart();
    const DecodedStream first = DecodeAll(decoder);
    decoder.Restart();
    const DecodedStream second = DecodeAll(decoder);
    EXPECT_EQ(counted.frameSamples, first.frameSamples);
    EXPECT_EQ(first.frameSamples, second.frameSamples);
    EXPECT_EQ(first.channels, second.channels);
  }
}

TEST(DecoderBehaviour, MonoFramesBeforeAndAfterStereoFillBothChannels) {
  // l3-he_mode: 10 mono frames, then stereo, and mono again for its last 18.
  const Bytes bytes = VectorBytes("l3-he_mode");
  const DecodedStream s = DecodeBytes(bytes);
  ASSERT_EQ(s.frameChannels.size(), 128u);
  ASSERT_EQ(s.maxChannels, 2);
  std::size_t start = 0;
  int monoBeforeStereo = 0;
  int monoAfterStereo = 0;
  bool seenStereo = false;
  for (std::size_t f = 0; f < s.frameChannels.size(); ++f) {
    const std::size_t end = start + static_cast<std::size_t>(s.frameSamples[f]);
    seenStereo = seenStereo || s.frameChannels[f] == 2;
    if (s.frameChannels[f] == 1) {
      ++(seenStereo ? monoAfterStereo : monoBeforeStereo);
      EXPECT_TRUE(std::equal(s.channels[0].begin() + start, s.channels[0].begin() + end,
                             s.channels[1].begin() + start))
          << "frame " << f;
    }
    start = end;
  }
  EXPECT_EQ(monoBeforeStereo, 10);
  EXPECT_EQ(monoAfterStereo, 18);

  // Without fill the second buffer is left alone in mono frames.
  MemoryBitStream input(bytes);
  MpegAudioDecoder decoder(&input);
  std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples), b(MpegAudioDecoder::kMaxFrameSamples);
  float* buffers[2] = {a.data(), b.data()};
  int untouched = 0;
  for (;;) {
    std::fill(b.begin(), b.end(), 7.0f);
    const int n = decoder.DecodeFrame(buffers, false, 2);
    if (n == 0) break;
    if (decoder.frameChannels() == 1) {
      EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](float x) { return x == 7.0f; }));
      ++untouched;
    }
  }
  EXPECT_EQ(untouched, 28);
}

TEST(DecoderBehaviour, FewerBuffersThanChannelsWritesOnlyThoseGiven) {
  for (const char* name : {"l1-fl1", "l2-fl16", "l3-sin1k0db", "M2L3_noise"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = VectorBytes(name);
    const DecodedStream both = DecodeBytes(bytes);
    ASSERT_EQ(both.maxChannels, 2);
    MemoryBitStream input(bytes);
    MpegAudioDecoder decoder(&input);
    std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples);
    float* buffers[1] = {a.data()};
    std::vector<float> left;
    for (int n; (n = decoder.DecodeFrame(buffers, true, 1)) > 0;) {
      left.insert(left.end(), a.begin(), a.begin() + n);
    }
    EXPECT_EQ(left, both.channels[0]);
  }
}

// Frame offsets of a stream, as found by the decoder.
std::vector<std::size_t> FrameStarts(const Bytes& stream) {
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  std::vector<std::size_t> starts;
  while (decoder.DecodeFrame(nullptr, false) > 0) {
    starts.push_back(static_cast<std::size_t>(decoder.frameOffset()));
  }
  return starts;
}

TEST(DecoderBehaviour, FrameCutByTheEndOfInputIsNotReported) {
  for (const char* name : {"l1-fl6", "l2-fl12", "l3-si", "l3-hecommon", "M2L3_compl24"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = VectorBytes(name);
    const DecodedStream full = DecodeBytes(bytes);
    const std::vector<std::size_t> starts = FrameStarts(bytes);
    ASSERT_EQ(starts.size(), full.frameSamples.size());
    // Half of the last frame gone: that frame is not reported, in either pass.
    const std::size_t lastLength = bytes.size() - starts.back();
    const Bytes half(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(lastLength / 2));
    const DecodedStream cut = DecodeBytes(half);
    EXPECT_EQ(cut.frameSamples.size() + 1, full.frameSamples.size());
    EXPECT_EQ(DecodeBytes(half, false).frameSamples, cut.frameSamples);
  }
}

// Layer III frames in a stream that starts with a frame and holds nothing
// else, counted by walking the frame lengths that the headers give.
std::size_t CountLayer3Frames(const Bytes& s) {
  static const int kMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[4][3] = {
      {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  std::size_t frames = 0;
  for (std::size_t pos = 0; pos + 4 <= s.size(); ++frames) {
    const int version = (s[pos + 1] >> 3) & 3;
    const int bitrateIndex = s[pos + 2] >> 4;
    if (s[pos] != 0xFF || (s[pos + 1] & 0xE6) != 0xE2 || version == 1 || bitrateIndex == 15) break;
    const int kbps = version == 3 ? kMpeg1[bitrateIndex] : kMpeg2[bitrateIndex];
    const int rate = kRates[version][(s[pos + 2] >> 2) & 3];
    const int perSecond = version == 3 ? 144000 : 72000;
    pos += static_cast<std::size_t>(perSecond * kbps / rate + ((s[pos + 2] >> 1) & 1));
    if (pos > s.size()) break;  // the last frame is cut
  }
  return frames;
}

TEST(DecoderBehaviour, LayerThreeFrameEndingWithTheInputIsReported) {
  // Layer III main data runs to the last byte of the frame: the final frame
  // is complete exactly when the input ends, and one byte less cuts it.
  for (const char* name : {"l3-si", "l3-hecommon", "l3-he_48khz", "M2L3_compl24"}) {
    SCOPED_TRACE(name);
    Bytes bytes = VectorBytes(name);
    const DecodedStream full = DecodeBytes(bytes);
    EXPECT_EQ(CountLayer3Frames(bytes), full.frameSamples.size());
    bytes.pop_back();
    EXPECT_EQ(DecodeBytes(bytes).frameSamples.size() + 1, full.frameSamples.size());
  }
}

TEST(DecoderBehaviour, FramesWhoseMainDataIsMissingArePassedOver) {
  // Starting in the middle of a Layer III stream, the first frames point back
  // into main data that was never read. They are not decoded (noise), and the
  // first frame decoded is already close to the uncut decoding.
  const Bytes stream = VectorBytes("l3-hecommon");
  const DecodedStream full = DecodeBytes(stream);
  const std::vector<std::size_t> starts = FrameStarts(stream);
  const std::size_t firstKept = 3;
  const Bytes cutStream(stream.begin() + static_cast<std::ptrdiff_t>(starts[firstKept]),
                        stream.end());
  const DecodedStream cut = DecodeBytes(cutStream);
  const std::size_t lost = full.frameSamples.size() - firstKept - cut.frameSamples.size();
  EXPECT_GE(lost, 1u);  // this stream's frames point back across more than one frame
  EXPECT_EQ(DecodeBytes(cutStream, false).frameSamples, cut.frameSamples);

  const std::size_t offset = (firstKept + lost) * 1152;
  ASSERT_EQ(cut.Length() + offset, full.Length());
  for (int c = 0; c < 2; ++c) {
    std::vector<double> expected, actual;
    for (std::size_t i = 0; i < cut.Length(); ++i) {
      expected.push_back(full.channels[c][offset + i]);
      actual.push_back(cut.channels[c][i]);
    }
    // The first frame decoded differs only by the filter history that the cut
    // removed, which has passed through the synthesis window 15 slots into
    // its second granule; from there on the decodings agree exactly.
    const std::size_t settled = 576 + 15 * 32;
    EXPECT_TRUE(std::equal(expected.begin() + settled, expected.end(), actual.begin() + settled))
        << "channel " << c;
  }
}

TEST(DecoderBehaviour, FramesWhoseMainDataIsMissingKeepTheirPlaceWhenAsked) {
  // The same cut stream, its first frames kept as silence: the frames after
  // them sit where they sat in the uncut stream, one frame after the cut each.
  const Bytes stream = VectorBytes("l3-hecommon");
  const DecodedStream full = DecodeBytes(stream);
  const std::vector<std::size_t> starts = FrameStarts(stream);
  const std::size_t firstKept = 3;
  const Bytes cutStream(stream.begin() + static_cast<std::ptrdiff_t>(starts[firstKept]),
                        stream.end());
  const std::size_t passedOver =
      full.frameSamples.size() - firstKept - DecodeBytes(cutStream).frameSamples.size();
  ASSERT_GE(passedOver, 1u);

  const auto decodeKeeping = [&](bool withBuffers) {
    MemoryBitStream input(cutStream);
    MpegAudioDecoder decoder(&input);
    decoder.SetKeepLeadingFrames(true);
    DecodedStream first = DecodeAll(decoder, withBuffers);
    // A Restart keeps the setting.
    decoder.Restart();
    EXPECT_EQ(DecodeAll(decoder, withBuffers).channels, first.channels);
    return first;
  };
  const DecodedStream kept = decodeKeeping(true);
  ASSERT_EQ(kept.frameSamples.size(), full.frameSamples.size() - firstKept);
  EXPECT_EQ(decodeKeeping(false).frameSamples, kept.frameSamples);

  const std::size_t offset = firstKept * 1152;
  ASSERT_EQ(kept.Length() + offset, full.Length());
  const std::size_t silent = passedOver * 1152;
  const std::size_t settled = silent + 576 + 15 * 32;
  for (int c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < silent; ++i) ASSERT_EQ(kept.channels[c][i], 0.0f) << i;
    EXPECT_TRUE(std::equal(full.channels[c].begin() + static_cast<std::ptrdiff_t>(offset + settled),
                           full.channels[c].end(),
                           kept.channels[c].begin() + static_cast<std::ptrdiff_t>(settled)))
        << "channel " << c;
  }
}

}  // namespace
}  // namespace audio::test
