// The frame header module: what four header bytes say, and the frame length
// that follows from them, which every part that walks frames relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/FrameHeader.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

struct HeaderCase {
  const char* what;
  u8 bytes[4];
  i32 version;
  i32 layer;
  i32 kbps;
  i32 rate;
  i32 samples;
  bool padding;
  u32 frameBytes;  // with the free-format length below (0: none known)
  u32 freeFormatBytes;
};

// Frame lengths worked out by hand: slots of bit rate x samples / (8 x rate x
// slot bytes), rounded down, plus the padding slot.
const HeaderCase kValid[] = {
    // 144 x 128000 / 44100 = 417.96: 417 bytes and the padding byte.
    {"MPEG-1 L3 128k 44.1 padded",
     {0xFF, 0xFB, 0x92, 0x64},
     kMpeg1,
     3,
     128,
     44100,
     1152,
     true,
     418,
     0},
    {"MPEG-1 L3 128k 44.1", {0xFF, 0xFB, 0x90, 0x64}, kMpeg1, 3, 128, 44100, 1152, false, 417, 0},
    // Half the samples: 72 x 64000 / 22050 = 208.98.
    {"MPEG-2 L3 64k 22.05", {0xFF, 0xF3, 0x80, 0xC0}, kMpeg2, 3, 64, 22050, 576, false, 208, 0},
    {"MPEG-2.5 L3 8k 8 kHz padded",
     {0xFF, 0xE3, 0x1A, 0xC0},
     kMpeg25,
     3,
     8,
     8000,
     576,
     true,
     73,
     0},
    // 12 x 384000 / 32000 = 144 slots of 4 bytes, and a padding slot of 4.
    {"MPEG-1 L1 384k 32 kHz padded",
     {0xFF, 0xFF, 0xCA, 0x00},
     kMpeg1,
     1,
     384,
     32000,
     384,
     true,
     580,
     0},
    // 12 x 32000 / 44100 = 8.7: 8 slots.
    {"MPEG-1 L1 32k 44.1", {0xFF, 0xFF, 0x10, 0x00}, kMpeg1, 1, 32, 44100, 384, false, 32, 0},
    {"MPEG-1 L2 192k 48 kHz", {0xFF, 0xFD, 0xA4, 0x00}, kMpeg1, 2, 192, 48000, 1152, false, 576, 0},
    // MPEG-2 Layer II keeps 1152 samples: 144 x 160000 / 24000.
    {"MPEG-2 L2 160k 24 kHz", {0xFF, 0xF5, 0xE4, 0x00}, kMpeg2, 2, 160, 24000, 1152, false, 960, 0},
    {"MPEG-2 L1 256k 16 kHz padded",
     {0xFF, 0xF7, 0xEA, 0x00},
     kMpeg2,
     1,
     256,
     16000,
     384,
     true,
     772,
     0},
    // Free format carries no length: none until the stream shows it, then
    // that length and the padding.
    {"free format L3, length unknown",
     {0xFF, 0xFB, 0x02, 0x00},
     kMpeg1,
     3,
     0,
     44100,
     1152,
     true,
     0,
     0},
    {"free format L3, length known",
     {0xFF, 0xFB, 0x02, 0x00},
     kMpeg1,
     3,
     0,
     44100,
     1152,
     true,
     627,
     626},
    {"free format L1, padding slot",
     {0xFF, 0xFF, 0x02, 0x00},
     kMpeg1,
     1,
     0,
     44100,
     384,
     true,
     104,
     100},
    {"free format L2, not padded",
     {0xFF, 0xFD, 0x04, 0x00},
     kMpeg1,
     2,
     0,
     48000,
     1152,
     false,
     900,
     900},
};

TEST(FrameHeader, ValidHeadersGiveTheirFieldsAndLength) {
  for (const HeaderCase& c : kValid) {
    SCOPED_TRACE(c.what);
    FrameHeader h;
    ASSERT_TRUE(ParseFrameHeader(c.bytes, &h));
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.BitrateKbps(), c.kbps);
    EXPECT_EQ(h.SampleRateHz(), c.rate);
    EXPECT_EQ(h.SamplesPerFrame(), c.samples);
    EXPECT_EQ(h.padding, c.padding);
    EXPECT_EQ(h.SlotBytes(), c.layer == 1 ? 4u : 1u);
    EXPECT_EQ(h.FrameBytes(c.freeFormatBytes), c.frameBytes);
  }
}

TEST(FrameHeader, InvalidHeadersAreRefusedAndLeaveTheHeaderAlone) {
  struct Bad {
    const char* what;
    u8 bytes[4];
  };
  const Bad kInvalid[] = {
      {"no sync", {0xFE, 0xFB, 0x90, 0x00}},
      {"sync cut to 10 bits", {0xFF, 0xDB, 0x90, 0x00}},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x00}},
      {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}},
      {"bit-rate index 15", {0xFF, 0xFB, 0xF0, 0x00}},
      {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}},
  };
  for (const Bad& c : kInvalid) {
    SCOPED_TRACE(c.what);
    FrameHeader h;
    h.layer = 2;
    h.bitrateIndex = 7;
    EXPECT_FALSE(ParseFrameHeader(c.bytes, &h));
    EXPECT_EQ(h.layer, 2);
    EXPECT_EQ(h.bitrateIndex, 7);
  }
}

// Each header's length leads to the next header and the last one to the end
// of the file, in every conformance stream (all layers, MPEG-1 and 2, with
// and without padding).
TEST(FrameHeader, LengthsChainThroughTheConformanceStreams) {
  const char* const kStreams[] = {"l1-fl1",
                                  "l1-fl2",
                                  "l1-fl4",
                                  "l1-fl8",
                                  "l2-fl10",
                                  "l2-fl13",
                                  "l2-test32",
                                  "l3-si",
                                  "l3-he_mode",
                                  "M2L3_compl24",
                                  "M2L3_bitrate_22_all"};
  bool padded = false;
  for (const char* name : kStreams) {
    SCOPED_TRACE(name);
    const std::vector<u8> bytes = ReadWholeFile(DataPath(std::string("vectors/") + name + ".bit"));
    ASSERT_GT(bytes.size(), 4u);
    size_t at = 0;
    int frames = 0;
    while (at + 4 <= bytes.size()) {
      FrameHeader h;
      ASSERT_TRUE(ParseFrameHeader(&bytes[at], &h)) << "at " << at << " after " << frames;
      ASSERT_GT(h.FrameBytes(), 0u);
      padded = padded || h.padding;
      at += h.FrameBytes();
      ++frames;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_GT(frames, 10);
  }
  EXPECT_TRUE(padded);
}

TEST(FrameHeader, NamesOfVersionModeAndStreamType) {
  EXPECT_STREQ(MpegVersionName(kMpeg1), "MPEG-1");
  EXPECT_STREQ(MpegVersionName(kMpeg2), "MPEG-2");
  EXPECT_STREQ(MpegVersionName(kMpeg25), "MPEG-2.5");
  EXPECT_STREQ(ChannelModeName(kJointStereo), "joint stereo");
  EXPECT_STREQ(ChannelModeName(kSingleChannel), "single channel");
  EXPECT_STREQ(MpegStreamTypeName(kMpeg25, 3), "MPEG-2.5 layer III");
  EXPECT_STREQ(MpegStreamTypeName(1, 3), "?");
}

}  // namespace
}  // namespace audio::test
