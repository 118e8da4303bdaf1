// Mid/side and intensity stereo of Layer III granules.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace audio::test
