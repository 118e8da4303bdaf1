// Hostile input: random bytes, damaged conformance streams and frames with
// valid headers over random contents. Decoding must end, report only whole
// frames and write only samples in range. Run under a sanitizer build these
// also show that no index from the stream leaves its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DecoderFixtures.h"
#include "decoder/Layer3SideInfo.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class BitWriter {
 public:
  void Put(u32 value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  std::size_t Bits() const { return bits_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t bits_ = 0;
};

void ExpectSaneDecoding(const Bytes& stream) {
  MemoryBitStream input(stream);
  MpegAudioDecoder decoder(&input);
  std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples), b(MpegAudioDecoder::kMaxFrameSamples);
  float* buffers[2] = {a.data(), b.data()};
  std::size_t frames = 0;
  for (int n; (n = decoder.DecodeFrame(buffers, true, 2)) > 0;) {
    ASSERT_TRUE(n == 384 || n == 576 || n == 1152) << n;
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(a[i] >= -1.0f && a[i] <= 1.0f) << a[i];
      ASSERT_TRUE(b[i] >= -1.0f && b[i] <= 1.0f) << b[i];
    }
    // Every frame holds at least a header, so this bounds the loop.
    ASSERT_LE(++frames, stream.size() / 4 + 1);
  }
  decoder.Restart();
  std::size_t counted = 0;
  while (decoder.DecodeFrame(nullptr, false) > 0) ++counted;
  EXPECT_EQ(counted, frames);
}

TEST(MalformedStream, RandomBytes) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round) {
    Bytes stream(static_cast<std::size_t>(rng() % 20000));
    // Many 0xFF bytes, so that syncs and headers are found all the time.
    for (auto& byte : stream) byte = rng() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(rng());
    ExpectSaneDecoding(stream);
  }
}

TEST(MalformedStream, DamagedConformanceStreams) {
  const char* const names[] = {"l1-fl7",     "l2-fl16",      "l2-test32",
                               "l3-compl",   "l3-he_mode",   "l3-si_huff",
                               "M2L3_noise", "M2L3_compl24", "M2L3_bitrate_16_all"};
  std::mt19937 rng(99);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Bytes original = VectorBytes(name);
    for (int round = 0; round < 4; ++round) {
      Bytes damaged = original;
      // About one byte in 200 replaced, and the stream cut somewhere.
      for (auto& byte : damaged) {
        if (rng() % 200 == 0) byte = static_cast<std::uint8_t>(rng());
      }
      damaged.resize(damaged.size() - rng() % (damaged.size() / 2));
      ExpectSaneDecoding(damaged);
    }
  }
}

// A stream of frames with valid headers (every version, layer, rate, mode and
// bit rate; the rate is the stream's, the others change from frame to frame)
// whose side information and data are random. Layer III side
// information keeps big_values, block type and main_data_begin valid, so that
// decoding goes on past the first frame, and takes every other value: region counts past the
// last band, every Huffman table, any part2_3_length, scalefac_compress and
// subblock gain.
Bytes RandomFrames(std::mt19937& rng, int version, int layer, int frames) {
  BitWriter w;
  u32 previousMainData = 0;  // main-data bytes of the frame before
  const u32 rateField = rng() % 3;
  for (int f = 0; f < frames; ++f) {
    const std::size_t start = w.Bits();
    const u32 bitrateIndex = 1 + rng() % 14;
    const u32 padding = rng() % 2;
    const u32 mode = rng() % 4;
    w.Put(0x7FF, 11);
    w.Put(static_cast<u32>(version), 2);
    w.Put(static_cast<u32>(4 - layer), 2);
    w.Put(1, 1);  // no CRC
    w.Put(bitrateIndex, 4);
    w.Put(rateField, 2);
    w.Put(padding, 1);
    w.Put(0, 1);
    w.Put(mode, 2);
    w.Put(rng() % 4, 2);  // mode extension
    w.Put(0, 4);
    FrameHeader h;
    UnpackFrameHeader(static_cast<u32>((version << 19) | ((4 - layer) << 17) | (1 << 16) |
                                       (bitrateIndex << 12) | (rateField << 10) | (padding << 9)),
                      &h);
    const bool mpeg1 = version == 3;
    const int channels = mode == 3 ? 1 : 2;
    if (layer == 3) {
      // Pointing back no further than the previous frame's main data, so that
      // no frame is passed over for want of it.
      w.Put(rng() % (previousMainData + 1), mpeg1 ? 9 : 8);
      w.Put(rng(), mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
      if (mpeg1) w.Put(rng(), 4 * channels);
      for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
          w.Put(rng() % 4096, 12);
          w.Put(rng() % 289, 9);
          w.Put(rng(), 8);
          w.Put(rng(), mpeg1 ? 4 : 9);
          const u32 switching = rng() % 2;
          w.Put(switching, 1);
          if (switching) {
            w.Put(1 + rng() % 3, 2);
            w.Put(rng(), 1 + 10 + 9);  // mixed flag, two tables, three subblock gains
          } else {
            w.Put(rng(), 15 + 7);  // three tables, region counts
          }
          w.Put(rng(), mpeg1 ? 3 : 2);
        }
      }
    }
    // Data up to the frame's length, as the bit rate gives it.
    const int samples = layer == 1 ? 384 : (layer == 3 && !mpeg1 ? 576 : 1152);
    const int slotBits = layer == 1 ? 32 : 8;
    const std::size_t slots =
        static_cast<std::size_t>(h.BitrateKbps() * 1000.0 / (h.SampleRateHz() / 1.0 / samples) /
                                 slotBits) +
        padding;
    const std::size_t end = start + slots * static_cast<std::size_t>(slotBits);
    if (layer == 3) {
      previousMainData = static_cast<u32>(std::min<i32>(Layer3MainDataBytes(h), mpeg1 ? 511 : 255));
    }
    while (w.Bits() + 8 <= end) w.Put(rng() % 256, 8);
    if (w.Bits() < end) w.Put(rng(), static_cast<int>(end - w.Bits()));
  }
  return w.bytes();
}

TEST(MalformedStream, ValidHeadersOverRandomContents) {
  std::mt19937 rng(7);
  for (int version : {3, 2, 0}) {
    for (int layer : {1, 2, 3}) {
      SCOPED_TRACE("version " + std::to_string(version) + " layer " + std::to_string(layer));
      for (int round = 0; round < 12; ++round) {
        const Bytes stream = RandomFrames(rng, version, layer, 24);
        ExpectSaneDecoding(stream);
        // Layer III side information as generated is always valid, so every
        // frame of a whole stream is decoded.
        if (layer == 3) {
          EXPECT_EQ(DecodeBytes(stream, false).frameSamples.size(), 24u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace audio::test
