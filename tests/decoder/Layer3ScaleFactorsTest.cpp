// How MPEG-2 and MPEG-2.5 Layer III granules lay out and read their scale
// factors, with and without intensity stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DecoderFixtures.h"
#include "decoder/BitReservoir.h"
#include "decoder/Layer3ScaleFactors.h"

namespace audio::test {
namespace {

struct LayoutCase {
  u32 scalefacCompress;
  bool intensityChannel;
  u32 blockType;
  bool mixed;
  u8 slen[4];
  u8 count[4];
  bool preflag;
};

TEST(Layer3ScaleFactors, Mpeg2LayoutFollowsScalefacCompress) {
  const LayoutCase cases[] = {
      // Without intensity stereo, or channel 0: partition tables 0 to 2.
      {191, false, 0, false, {2, 1, 3, 3}, {6, 5, 5, 5}, false},
      {399, false, 2, false, {4, 4, 3, 3}, {9, 9, 9, 9}, false},
      {450, false, 2, false, {2, 2, 2, 0}, {9, 9, 12, 6}, false},
      {400, false, 2, true, {0, 0, 0, 0}, {6, 9, 12, 6}, false},
      {511, false, 2, true, {3, 2, 0, 0}, {15, 18, 0, 0}, true},
      {500, false, 0, false, {0, 0, 0, 0}, {11, 10, 0, 0}, true},
      // Channel 1 under intensity stereo: the low bit is the intensity
      // scale, the rest selects tables 3 to 5.
      {190, true, 0, false, {2, 3, 5, 0}, {7, 7, 7, 0}, false},
      {191, true, 0, false, {2, 3, 5, 0}, {7, 7, 7, 0}, false},
      {359, true, 2, false, {4, 5, 5, 0}, {12, 12, 12, 0}, false},
      {126, true, 2, true, {1, 4, 3, 0}, {6, 15, 12, 0}, false},
      {(180 + 27) << 1, true, 2, false, {1, 2, 3, 0}, {12, 9, 9, 6}, false},
      {((180 + 63) << 1) | 1, true, 0, false, {3, 3, 3, 0}, {6, 6, 6, 3}, false},
      {((244 + 7) << 1) | 1, true, 2, true, {2, 1, 0, 0}, {6, 18, 9, 0}, false},
      {511, true, 0, false, {3, 2, 0, 0}, {8, 8, 5, 0}, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scalefacCompress << (c.intensityChannel ? " is" : "")
                                    << " type " << c.blockType << (c.mixed ? " mixed" : ""));
    GranuleInfo gi;
    gi.scalefacCompress = c.scalefacCompress;
    gi.blockType = c.blockType;
    gi.mixedBlock = c.mixed;
    const Mpeg2ScaleFactorLayout layout = GetMpeg2ScaleFactorLayout(gi, c.intensityChannel);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(layout.slen[p], c.slen[p]) << "partition " << p;
      EXPECT_EQ(layout.count[p], c.count[p]) << "partition " << p;
    }
    EXPECT_EQ(layout.preflag, c.preflag);
  }
}

// Appends `value` as `width` bits, first bit highest.
void PutBits(std::vector<bool>* bits, u32 value, int width) {
  for (int i = width - 1; i >= 0; --i) bits->push_back(((value >> i) & 1) != 0);
}

std::vector<std::uint8_t> Pack(const std::vector<bool>& bits) {
  std::vector<std::uint8_t> bytes((bits.size() + 7) / 8 + 8);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
  }
  return bytes;
}

TEST(Layer3ScaleFactors, Mpeg2IntensityChannelReadsPositionsThroughItsOwnTables) {
  // scalefac_compress 191 for both channels: channel 0 reads widths
  // 2, 1, 3, 3 for 6, 5, 5, 5 bands (47 bits); channel 1 of an intensity
  // frame reads 95 = 2 * 36 + 3 * 6 + 5, widths 2, 3, 5 for 7 bands each
  // (70 bits).
  const u8 slen0[4] = {2, 1, 3, 3}, count0[4] = {6, 5, 5, 5};
  const u8 slen1[4] = {2, 3, 5, 0}, count1[4] = {7, 7, 7, 0};
  std::vector<bool> bits;
  std::vector<u8> expected[2];
  for (int ch = 0; ch < 2; ++ch) {
    const u8* slen = ch == 0 ? slen0 : slen1;
    const u8* count = ch == 0 ? count0 : count1;
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < count[p]; ++i) {
        // Every value of the width occurs, the top one (illegal position) too.
        const u32 v = static_cast<u32>(i * 5 + p) & ((1u << slen[p]) - 1);
        PutBits(&bits, v, slen[p]);
        expected[ch].push_back(static_cast<u8>(v));
      }
    }
    expected[ch].resize(kScaleFactorStoreSize, 0);
  }
  ASSERT_EQ(bits.size(), 47u + 70u);

  FrameHeader header;
  header.version = kMpeg2;
  header.layer = 3;
  header.sampleRateIndex = 3;
  header.mode = kJointStereo;
  header.modeExtension = 1;
  header.intensity = true;
  Layer3SideInfo sideInfo;
  MemoryBitStream input(Pack(bits));
  input.Reset();
  BitReservoir reservoir;
  reservoir.Fill(0, static_cast<i32>(Pack(bits).size()), input);
  const u32 used[2] = {47, 70};
  for (int ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(ch);
    GranuleInfo gi;
    gi.scalefacCompress = 191;
    gi.preflag = 1;  // MPEG-2 sets it from the layout
    u8 store[kScaleFactorStoreSize];
    std::fill(store, store + kScaleFactorStoreSize, 0xEE);
    EXPECT_EQ(ReadLayer3ScaleFactors(reservoir, header, sideInfo, 0, ch, &gi, store), used[ch]);
    EXPECT_EQ(std::vector<u8>(store, store + kScaleFactorStoreSize), expected[ch]);
    EXPECT_EQ(gi.preflag, 0u);
  }
}

}  // namespace
}  // namespace audio::test
