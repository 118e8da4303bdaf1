// Decoding on two threads (subbands on a worker, synthesis on the caller's)
// must give what one thread gives, frame for frame and bit for bit: on every
// layer, mixed to mono, with mono frames among stereo ones, and through
// damage that silences frames and restarts the filters.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DecoderFixtures.h"
#include "decoder/SplitFrameDecoder.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Frames {
  std::vector<i32> samples;
  std::vector<std::vector<float>> channels{2};
};

// Decodes every frame into `bufferCount` buffers, directly or split (with
// `workerChannels` synthesised by the worker).
Frames Decode(const Bytes& stream, bool split, bool mix, int bufferCount, int workerChannels = 0) {
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  decoder.SetMixToMono(mix);
  SplitFrameDecoder splitter(&decoder);
  if (split) {
    EXPECT_TRUE(splitter.Start(true, bufferCount, workerChannels));
  }
  std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples);
  std::vector<float> b(MpegAudioDecoder::kMaxFrameSamples);
  float* buffers[2] = {a.data(), b.data()};
  Frames out;
  for (;;) {
    // Stale samples from an earlier frame would show as a difference.
    std::fill(a.begin(), a.end(), 7.0f);
    std::fill(b.begin(), b.end(), 7.0f);
    const i32 n =
        split ? splitter.DecodeFrame(buffers) : decoder.DecodeFrame(buffers, true, bufferCount);
    if (n <= 0) break;
    out.samples.push_back(n);
    for (int c = 0; c < 2; ++c) {
      out.channels[c].insert(out.channels[c].end(), buffers[c], buffers[c] + n);
    }
  }
  if (split) {
    EXPECT_EQ(splitter.DecodeFrame(buffers), 0) << "a call after the end";
  }
  return out;
}

Bytes Damaged(const char* name) {
  Bytes stream = VectorBytes(name);
  std::mt19937 rng(99);
  const std::size_t from = stream.size() / 3;
  for (std::size_t i = from; i < from + 1500 && i < stream.size(); ++i) {
    stream[i] = static_cast<std::uint8_t>(rng());
  }
  return stream;
}

TEST(SplitFrameDecoder, GivesWhatOneThreadGives) {
  struct Case {
    const char* name;
    bool damaged;
    bool mix;
    int buffers;
  };
  const Case cases[] = {
      {"l1-fl7", false, false, 2},
      {"l2-fl12", false, false, 2},
      {"l3-compl", false, false, 2},
      {"l3-he_mode", false, false, 2},  // mono frames among stereo
      {"l3-he_mode", false, true, 1},
      {"l3-si", false, true, 1},
      {"M2L3_intensity", false, false, 2},
      {"l2-fl10", false, false, 1},
      {"l3-compl", true, false, 2},
      {"l2-fl10", true, false, 2},
      {"l3-hecommon", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.damaged ? " damaged" : "")
                                    << (c.mix ? " mixed" : "") << " into " << c.buffers);
    const Bytes stream = c.damaged ? Damaged(c.name) : VectorBytes(c.name);
    const Frames direct = Decode(stream, false, c.mix, c.buffers);
    ASSERT_GT(direct.samples.size(), 10u);
    for (int workerChannels = 0; workerChannels <= c.buffers; ++workerChannels) {
      SCOPED_TRACE(testing::Message() << workerChannels << " on the worker");
      const Frames split = Decode(stream, true, c.mix, c.buffers, workerChannels);
      EXPECT_EQ(split.samples, direct.samples);
      EXPECT_TRUE(split.channels == direct.channels);
    }
  }
}

TEST(SplitFrameDecoder, StopsWhereverTheCallerLeaves) {
  const Bytes stream = VectorBytes("l3-compl");
  for (const int taken : {0, 1, 40}) {
    SCOPED_TRACE(taken);
    MemoryBitStream input(stream);
    MpegAudioDecoder decoder(&input);
    std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples);
    std::vector<float> b(MpegAudioDecoder::kMaxFrameSamples);
    float* buffers[2] = {a.data(), b.data()};
    {
      SplitFrameDecoder splitter(&decoder);
      ASSERT_TRUE(splitter.Start(true, 2));
      for (int i = 0; i < taken; ++i) ASSERT_GT(splitter.DecodeFrame(buffers), 0);
    }  // the worker waits on a full ring or decodes on; either way it stops
    // The decoder is the caller's again and starts over as a fresh one does.
    decoder.Restart();
    const i32 first = decoder.DecodeFrame(buffers, true, 2);
    EXPECT_EQ(first, 1152);
  }
}

TEST(SplitFrameDecoder, RefusesToStartWithoutBuffers) {
  const Bytes stream = VectorBytes("l1-fl7");
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  SplitFrameDecoder splitter(&decoder);
  EXPECT_FALSE(splitter.Start(true, 0));
  float* none[2] = {nullptr, nullptr};
  EXPECT_EQ(splitter.DecodeFrame(none), 0);
}

}  // namespace
}  // namespace audio::test
