// Mid/side and intensity stereo of Layer III granules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "decoder/Layer3Stereo.h"
#include "decoder/Layer3Tables.h"

namespace audio::test {
namespace {

FrameHeader JointStereo(int version, int modeExtension, int sampleRateIndex) {
  FrameHeader h;
  h.version = version;
  h.layer = 3;
  h.mode = kJointStereo;
  h.modeExtension = modeExtension;
  h.channels = 2;
  h.midSide = (modeExtension & 2) != 0;
  h.intensity = (modeExtension & 1) != 0;
  h.sampleRateIndex = sampleRateIndex;
  return h;
}

struct Granule {
  std::vector<double> left = std::vector<double>(576);
  std::vector<double> right = std::vector<double>(576);
  GranuleInfo leftInfo, rightInfo;
  u8 rightStore[39] = {};
  Granule() {
    for (int i = 0; i < 576; ++i) {
      left[static_cast<std::size_t>(i)] = 0.001 * (i + 1);
      right[static_cast<std::size_t>(i)] = -0.0005 * (i % 7);
    }
    leftInfo.maxSubband = 32;
    rightInfo.maxSubband = 3;
  }
  void Process(const FrameHeader& h) {
    ProcessLayer3Stereo(h, GetLayer3Tables(), rightStore, &leftInfo, &rightInfo, left.data(),
                        right.data());
  }
};

TEST(Layer3Stereo, MidSideRebuildsLeftAndRight) {
  Granule g;
  const std::vector<double> m = g.left, s = g.right;
  g.Process(JointStereo(kMpeg1, 2, 0));
  for (std::size_t i = 0; i < 576; ++i) {
    ASSERT_EQ(g.left[i], m[i] + s[i]);
    ASSERT_EQ(g.right[i], m[i] - s[i]);
  }
  EXPECT_EQ(g.rightInfo.maxSubband, 32);  // both channels transform the same subbands
}

TEST(Layer3Stereo, MonoAndPositionSevenLeaveValuesAlone) {
  Granule mono;
  FrameHeader h = JointStereo(kMpeg1, 3, 0);
  h.channels = 1;
  const std::vector<double> left = mono.left, right = mono.right;
  mono.Process(h);
  EXPECT_EQ(mono.left, left);
  EXPECT_EQ(mono.right, right);

  // Intensity only, right channel empty above band 0, every position 7.
  Granule g;
  for (u8& p : g.rightStore) p = 7;
  g.rightInfo.maxBandLong = 1;
  const std::vector<double> l2 = g.left, r2 = g.right;
  g.Process(JointStereo(kMpeg1, 1, 0));
  EXPECT_EQ(g.left, l2);
  EXPECT_EQ(g.right, r2);
}

TEST(Layer3Stereo, IntensityPositionZeroMovesTheBandRight) {
  Granule g;
  g.rightInfo.maxBandLong = 10;  // right holds data in bands 0-9
  for (u8& p : g.rightStore) p = 7;
  g.rightStore[12] = 0;  // band 12: tan(0) = 0, all to the right
  g.rightStore[20] = 6;  // bands 20 and 21: tan(pi / 2), all to the left
  const std::vector<double> before = g.left, rightBefore = g.right;
  g.Process(JointStereo(kMpeg1, 1, 0));
  const BandLayout& b = GetLayer3Tables().bands[0];
  for (u32 i = 0; i < 576; ++i) {
    if (i >= b.longStart[12] && i < b.longStart[13]) {
      ASSERT_EQ(g.left[i], 0.0);
      ASSERT_EQ(g.right[i], before[i]);
    } else if (i >= b.longStart[20]) {
      ASSERT_NEAR(g.left[i], before[i], 1e-12);
      ASSERT_NEAR(g.right[i], 0.0, 1e-12);
    } else {
      ASSERT_EQ(g.left[i], before[i]);
      ASSERT_EQ(g.right[i], rightBefore[i]);
    }
  }
}

TEST(Layer3Stereo, Mpeg2IntensityUsesFiveBitPositions) {
  // Under MPEG-2 channel 1's scale factors reach 31; position 31 with an odd
  // scalefac_compress scales the left value by 2^(-0.5 * 16).
  Granule g;
  g.rightInfo.scalefacCompress = 1;
  g.rightInfo.maxBandLong = 0;
  for (u8& p : g.rightStore) p = 7;
  g.rightStore[0] = 31;
  const std::vector<double> before = g.left;
  g.Process(JointStereo(kMpeg2, 1, 3));
  const int width = GetLayer3Tables().bands[3].longWidth[0];
  for (int i = 0; i < width; ++i) {
    ASSERT_NEAR(g.left[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)] / 256.0,
                1e-15);
    ASSERT_EQ(g.right[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
  }
}

// Channel 1 of a 22050 Hz long granule whose scale factors use widths 2, 3
// and 5 (7 bands each): the positions 3, 7 and 31 mark bands 0-6, 7-13 and
// 14-20 as not intensity coded.
constexpr u32 kWidths235 = (2 * 36 + 3 * 6 + 5) << 1;

// Left and right factors that position p gives under MPEG-2, as powers of 2.
struct Mpeg2Factor {
  u32 intensityScale;
  bool midSide;
  u8 position;
  double leftLog2;
  double rightLog2;
};

TEST(Layer3Stereo, Mpeg2PositionsScaleOneSideByPowersOfTheIntensityStep) {
  const Mpeg2Factor cases[] = {
      {0, false, 0, 0.0, 0.0},   {0, false, 1, -0.25, 0.0}, {0, false, 2, 0.0, -0.25},
      {0, false, 5, -0.75, 0.0}, {0, false, 6, 0.0, -0.75}, {1, false, 1, -0.5, 0.0},
      {1, false, 4, 0.0, -1.0},  {1, false, 29, -7.5, 0.0}, {1, false, 30, 0.0, -7.5},
      {0, true, 0, 0.5, 0.5},    {0, true, 3, 0.0, 0.5},    {1, true, 6, 0.5, -1.0},
  };
  for (const Mpeg2Factor& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.intensityScale << " ms " << c.midSide
                                    << " position " << int{c.position});
    Granule g;
    g.rightInfo.scalefacCompress = kWidths235 | c.intensityScale;
    g.rightInfo.maxBandLong = 14;
    for (int b = 0; b < 21; ++b) g.rightStore[b] = b < 7 ? 3 : (b < 14 ? 7 : 31);
    g.rightStore[16] = c.position;
    std::fill(g.right.begin(), g.right.end(), 0.0);  // nothing above band 13
    const std::vector<double> before = g.left;
    g.Process(JointStereo(kMpeg2, c.midSide ? 3 : 1, 3));
    const BandLayout& b = GetLayer3Tables().bands[3];
    const double left = std::pow(2.0, c.leftLog2), right = std::pow(2.0, c.rightLog2);
    for (u32 i = b.longStart[16]; i < b.longStart[17]; ++i) {
      ASSERT_NEAR(g.left[i], before[i] * left, 1e-12 * before[i]) << i;
      ASSERT_NEAR(g.right[i], before[i] * right, 1e-12 * before[i]) << i;
    }
    // Band 15 holds the illegal position 31: plain or mid/side stereo.
    for (u32 i = b.longStart[15]; i < b.longStart[16]; ++i) {
      ASSERT_EQ(g.left[i], before[i]);
      ASSERT_EQ(g.right[i], c.midSide ? before[i] : 0.0);
    }
  }
}

struct IllegalCase {
  int band;
  u8 position;
  bool coded;
};

TEST(Layer3Stereo, Mpeg2IllegalPositionIsTheTopValueOfEachPartition) {
  // Widths 2, 3, 5 by partition: tops 3, 7 and 31.
  const IllegalCase cases[] = {{1, 3, false}, {2, 2, true},    {8, 3, true},   {9, 7, false},
                               {15, 7, true}, {16, 31, false}, {17, 30, true}, {20, 31, false}};
  Granule g;
  g.rightInfo.scalefacCompress = kWidths235;
  g.rightInfo.maxBandLong = 0;
  for (int b = 0; b < 21; ++b) g.rightStore[b] = b < 7 ? 3 : (b < 14 ? 7 : 31);
  for (const IllegalCase& c : cases) g.rightStore[c.band] = c.position;
  std::fill(g.right.begin(), g.right.end(), 0.0);
  const std::vector<double> before = g.left;
  g.Process(JointStereo(kMpeg2, 1, 3));
  const BandLayout& b = GetLayer3Tables().bands[3];
  for (const IllegalCase& c : cases) {
    SCOPED_TRACE(c.band);
    const u32 first = b.longStart[c.band];
    // Odd positions keep the right at full level and lower the left; even
    // ones the other way round.
    const bool rightFull = (c.position & 1) != 0 || c.position == 0;
    EXPECT_EQ(g.left[first] == before[first] && g.right[first] == 0.0, !c.coded);
    if (c.coded) {
      EXPECT_EQ(g.right[first] == before[first], rightFull);
      EXPECT_LT(std::min(g.left[first], g.right[first]), before[first]);
    }
  }
}

TEST(Layer3Stereo, Mpeg2WidthZeroPartitionCodesNoBand) {
  // Widths 0, 0, 0: position 0 is the partition's only and illegal value.
  Granule g;
  g.rightInfo.scalefacCompress = 0;
  g.rightInfo.maxBandLong = 0;
  std::fill(g.right.begin(), g.right.end(), 0.0);
  const std::vector<double> left = g.left, right = g.right;
  g.Process(JointStereo(kMpeg2, 1, 3));
  EXPECT_EQ(g.left, left);
  EXPECT_EQ(g.right, right);
}

// The top long band (21) has no position; under MPEG-2 it shares band 20's
// when band 20 is intensity coded, and is coded with position 0 when band 20
// still carries channel 1 values.
struct TopBandCase {
  int maxBandLong;
  u8 band20Position;
  double leftFactor;  // 0: band 21 left untouched
  double rightFactor;
};

TEST(Layer3Stereo, Mpeg2TopLongBandFollowsTheBandBelowOnlyInsideTheRegion) {
  const double q = std::pow(2.0, -0.25);
  const TopBandCase cases[] = {
      {20, 5, q * q * q, 1.0},  // band 20's position 5
      {20, 31, 0.0, 0.0},       // band 20 is illegal, so is band 21
      {21, 5, 1.0, 1.0},        // 5 is band 20's scale factor: position 0
      {22, 5, 0.0, 0.0},        // band 21 holds values: no intensity
  };
  const BandLayout& b = GetLayer3Tables().bands[3];
  for (const TopBandCase& c : cases) {
    SCOPED_TRACE(c.maxBandLong);
    Granule g;
    g.rightInfo.scalefacCompress = kWidths235;
    g.rightInfo.maxBandLong = c.maxBandLong;
    for (int band = 0; band < 21; ++band) g.rightStore[band] = 31;
    g.rightStore[20] = c.band20Position;
    for (u32 i = b.longStart[21]; i < 576; ++i) g.right[i] = 0.0;
    const std::vector<double> left = g.left, right = g.right;
    g.Process(JointStereo(kMpeg2, 1, 3));
    for (u32 i = b.longStart[21]; i < 576; ++i) {
      if (c.leftFactor == 0.0) {
        ASSERT_EQ(g.left[i], left[i]);
        ASSERT_EQ(g.right[i], right[i]);
      } else {
        ASSERT_NEAR(g.left[i], left[i] * c.leftFactor, 1e-12);
        ASSERT_NEAR(g.right[i], left[i] * c.rightFactor, 1e-12);
      }
    }
  }
}

TEST(Layer3Stereo, Mpeg2ShortBlocksWorkPerWindowWithTheirOwnTopBand) {
  // Short blocks, widths 4, 4, 4 (bands 0-3, 4-7, 8-11; top value 15).
  // Window 0 holds values up to band 11, window 1 up to band 10, window 2
  // up to band 4.
  Granule g;
  g.rightInfo.blockType = 2;
  g.rightInfo.scalefacCompress = (4 * 36 + 4 * 6 + 4) << 1;
  g.rightInfo.maxBand[0] = 12;
  g.rightInfo.maxBand[1] = 11;
  g.rightInfo.maxBand[2] = 5;
  for (int n = 0; n < 36; ++n) g.rightStore[n] = static_cast<u8>(n % 3 == 2 ? 15 : 3);
  g.rightStore[3 * 11 + 0] = 2;  // window 0, band 11: a scale factor
  g.rightStore[3 * 11 + 1] = 1;  // window 1, band 11: position 1
  g.rightStore[3 * 8 + 2] = 6;   // window 2, band 8: position 6
  const BandLayout& b = GetLayer3Tables().bands[3];
  for (u32 i = b.shortStart[5]; i < 576; ++i) g.right[i] = 0.0;
  const std::vector<double> left = g.left, right = g.right;
  g.Process(JointStereo(kMpeg2, 1, 3));
  const double q = std::pow(2.0, -0.25);
  // Line `k` of window `w` of short band `band`.
  auto line = [&](int band, int w, int k) { return b.shortStart[band] + w + 3 * k; };
  struct Expect {
    int band, window;
    double leftFactor, rightFactor;  // 0, 0: untouched
  };
  const Expect expects[] = {
      {11, 0, 0.0, 0.0},                          // holds values
      {12, 0, 1.0, 1.0},                          // top band above a band with values: position 0
      {10, 1, 0.0, 0.0},                          // holds values
      {11, 1, q, 1.0},                            // position 1
      {12, 1, q, 1.0},                            // shares band 11's position
      {5, 2, 0.0, 0.0},                           // position 15: illegal
      {8, 2, 1.0, q * q * q}, {12, 2, 0.0, 0.0},  // shares band 11's illegal 15
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(testing::Message() << "band " << e.band << " window " << e.window);
    for (int k = 0; k < b.shortWidth[e.band]; ++k) {
      const u32 i = line(e.band, e.window, k);
      if (e.leftFactor == 0.0) {
        ASSERT_EQ(g.left[i], left[i]);
        ASSERT_EQ(g.right[i], right[i]);
      } else {
        ASSERT_NEAR(g.left[i], left[i] * e.leftFactor, 1e-12);
        ASSERT_NEAR(g.right[i], left[i] * e.rightFactor, 1e-12);
      }
    }
  }
}

TEST(Layer3Stereo, Mpeg2MixedBlockReadsSixLongPositionsBeforeTheShortOnes) {
  // Mixed, widths 1, 4, 3 (6 long values, then 15 and 12 short ones).
  Granule g;
  g.rightInfo.blockType = 2;
  g.rightInfo.mixedBlock = true;
  g.rightInfo.scalefacCompress = (1 * 36 + 4 * 6 + 3) << 1;
  g.rightInfo.maxBandLong = 2;
  g.rightInfo.maxBand[0] = g.rightInfo.maxBand[1] = g.rightInfo.maxBand[2] = 3;
  for (int n = 0; n < 6; ++n) g.rightStore[n] = 1;    // long: top 1
  for (int n = 6; n < 21; ++n) g.rightStore[n] = 15;  // short bands 3-7: top 15
  for (int n = 21; n < 33; ++n) g.rightStore[n] = 7;  // short bands 8-11: top 7
  g.rightStore[3] = 0;                                // long band 3
  g.rightStore[6 + 3 * (4 - 3) + 1] = 2;              // band 4, window 1
  g.rightStore[6 + 3 * (9 - 3) + 2] = 3;              // band 9, window 2
  const BandLayout& b = GetLayer3Tables().bands[3];
  for (u32 i = b.longStart[2]; i < 576; ++i) g.right[i] = 0.0;
  const std::vector<double> left = g.left, right = g.right;
  g.Process(JointStereo(kMpeg2, 1, 3));
  const double q = std::pow(2.0, -0.25);
  for (u32 i = 0; i < 576; ++i) {
    const bool longBand3 = i >= b.longStart[3] && i < b.longStart[4];
    const bool band4w1 =
        i >= b.shortStart[4] && i < b.shortStart[5] && (i - b.shortStart[4]) % 3 == 1;
    const bool band9w2 =
        i >= b.shortStart[9] && i < b.shortStart[10] && (i - b.shortStart[9]) % 3 == 2;
    if (longBand3) {
      ASSERT_EQ(g.left[i], left[i]) << i;
      ASSERT_EQ(g.right[i], left[i]) << i;
    } else if (band4w1) {
      ASSERT_NEAR(g.left[i], left[i], 1e-12) << i;
      ASSERT_NEAR(g.right[i], left[i] * q, 1e-12) << i;
    } else if (band9w2) {
      ASSERT_NEAR(g.left[i], left[i] * q * q, 1e-12) << i;
      ASSERT_NEAR(g.right[i], left[i], 1e-12) << i;
    } else if (i >= b.shortStart[12]) {
      continue;  // band 12 shares band 11's illegal 7 in windows 0-2
    } else {
      ASSERT_EQ(g.left[i], left[i]) << i;
      ASSERT_EQ(g.right[i], right[i]) << i;
    }
  }
}

}  // namespace
}  // namespace audio::test
