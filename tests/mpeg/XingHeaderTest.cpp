/*
 * Tests ReadXingGap, which finds the first MPEG frame in a file region and reads the frame's Xing
 * or Info tag. From the tag it takes the encoder delay and padding, the frame's offset and length,
 * and the announced frame count. WithHeaderAt writes a tag into a hand-built frame: the tag name,
 * flags, the optional fields the flags call for, and a 24-byte extension whose last three bytes
 * hold delay and padding as two 12-bit values. The cases cover where the tag must sit for each
 * version and channel mode, out-of-range values, how much of the region must be readable, and a
 * VBRI header that gives a frame count but no gap.
 */
#include <gtest/gtest.h>

#include "formats/mpeg/XingHeader.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

// MPEG-2 Layer III, 64 kbit/s, 22050 Hz: 208 bytes per frame.
Bytes Mpeg2Frame(bool mono) {
  // 72 * 64000 / 22050 is about 208.98, so an unpadded frame has 208 bytes.
  Bytes frame(208, 0);
  frame[0] = 0xFF;
  frame[1] = 0xF3;
  frame[2] = 0x80;
  // 0xC0 sets both channel-mode bits, marking the frame as mono.
  frame[3] = mono ? 0xC0 : 0x00;
  return frame;
}

Bytes WithHeaderAt(Bytes frame, u32 at, u32 flags, u32 delay, u32 padding) {
  Bytes fields = Join({Str("Xing"), Be32(flags)});
  // Flag bits 1, 2 and 8 each add a four-byte field, and bit 4 adds the 100-byte table.
  for (u32 bit = 1; bit <= 8; bit <<= 1) {
    if (flags & bit) fields = Join({fields, Bytes(bit == 4 ? 100 : 4, 0)});
  }
  Bytes extension(24, 0);
  // Delay 1152 (0x480) gives byte 21 = 0x48 and a zero high nibble in byte 22. Padding 300 (0x12C)
  // then fills byte 22's low nibble with 0x1 and byte 23 with 0x2C.
  extension[21] = static_cast<std::uint8_t>(delay >> 4);
  extension[22] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
  extension[23] = static_cast<std::uint8_t>(padding);
  fields = Join({fields, extension});
  // A tag that runs past the frame's end makes the frame longer rather than writing out of bounds.
  if (frame.size() < at + fields.size()) frame.resize(at + fields.size(), 0);
  std::copy(fields.begin(), fields.end(), frame.begin() + at);
  return frame;
}

TEST(XingHeaderTest, GapAndFrame) {
  Bytes freeFormat = InfoFrame(576, 1105);
  // Bit-rate index 0 leaves the frame length unknown, so frameBytes must come back 0 while the gap
  // is still read.
  freeFormat[2] = 0x00;  // bit-rate index 0
  struct Case {
    const char* name;
    Bytes file;
    bool found;
    u32 delay;
    u32 padding;
    u32 frameOffset;
    u32 frameBytes;
  };
  // The tag offsets follow each frame's side information: 21 for MPEG-2 stereo and 13 for MPEG-2
  // mono. The "wrong offset" row puts a tag at 21 inside a frame built by SilentFrame, where it
  // must not be found.
  const Case cases[] = {
      {"Info, MPEG-1 stereo", Join({InfoFrame(576, 1105), SilentFrames(2)}), true, 576, 1105, 0,
       417},
      {"Xing, MPEG-1 mono", Join({InfoFrame(576, 1000, true, "Xing"), SilentFrames(2, true)}), true,
       576, 1000, 0, 417},
      {"delay above 3000 counts as 0", Join({InfoFrame(3500, 1105), SilentFrames(2)}), true, 0,
       1105, 0, 417},
      {"padding above 3000 counts as 0", Join({InfoFrame(576, 4000), SilentFrames(2)}), true, 576,
       0, 0, 417},
      {"MPEG-2 stereo, every optional field", WithHeaderAt(Mpeg2Frame(false), 21, 15, 1152, 300),
       true, 1152, 300, 0, 208},
      {"MPEG-2 mono", Join({WithHeaderAt(Mpeg2Frame(true), 13, 1, 50, 60), Mpeg2Frame(true)}), true,
       50, 60, 0, 208},
      {"junk before the frame", Join({Bytes(5, 0x11), InfoFrame(100, 200), SilentFrames(1)}), true,
       100, 200, 5, 417},
      {"free format: no frame length", Join({freeFormat, SilentFrames(1)}), true, 576, 1105, 0, 0},
      {"no header", SilentFrames(3), false, 0, 0, 0, 0},
      {"header at the wrong offset", Join({WithHeaderAt(SilentFrame(), 21, 0, 576, 1105)}), false,
       0, 0, 0, 0},
      {"no sync", Bytes(3000, 0x42), false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ScratchFile scratch("xing.bin", c.file);
    const XingGap gap = ReadXingGap(scratch.handle(), 0, static_cast<u32>(c.file.size()));
    EXPECT_EQ(gap.found, c.found) << c.name;
    EXPECT_EQ(gap.encoderDelay, c.delay) << c.name;
    EXPECT_EQ(gap.padding, c.padding) << c.name;
    EXPECT_EQ(gap.Total(), c.delay + c.padding) << c.name;
    EXPECT_EQ(gap.frameOffset, c.frameOffset) << c.name;
    EXPECT_EQ(gap.frameBytes, c.frameBytes) << c.name;
  }
}

TEST(XingHeaderTest, FieldsPastTheScannedBytesAreNotRead) {
  // Every optional field present: the extension ends 180 bytes into the
  // frame. Regions that stop earlier, or a scan window that a late sync
  // leaves short, give no gap.
  const Bytes frame = WithHeaderAt(SilentFrame(), 36, 15, 576, 1105);
  // The frame starts 1918 bytes in, so its full extension would end at byte 2098.
  const Bytes lateSync = Join({Bytes(2048 - 130, 0), frame});
  struct Case {
    const char* name;
    Bytes file;
    u32 start;
    u32 length;
    bool found;
  };
  // With all four flags the tag takes 4 + 4 + 4 + 4 + 100 + 4 = 120 bytes, and the extension 24
  // more. From offset 36 that ends at 180, so 179 bytes are one too few.
  const Case cases[] = {
      {"whole frame", frame, 0, 417, true},
      {"region ends at the extension's end", frame, 0, 180, true},
      {"region ends inside the extension", frame, 0, 179, false},
      {"region ends inside the flags", frame, 0, 130, false},
      {"region of 128 bytes", frame, 0, 128, false},
      {"sync at the end of the scan window", lateSync, 0, static_cast<u32>(lateSync.size()), false},
      {"region past the end of the file", frame, 300, 2000, false},
  };
  for (const Case& c : cases) {
    ScratchFile scratch("xing.bin", c.file);
    const XingGap gap = ReadXingGap(scratch.handle(), c.start, c.length);
    EXPECT_EQ(gap.found, c.found) << c.name;
    if (!c.found) {
      EXPECT_EQ(gap.Total(), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace audio::test

namespace audio::test {
namespace {

// Overwrites in place; `at` plus the byte count must fit inside the frame.
Bytes WithBytesAt(Bytes frame, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), frame.begin() + static_cast<std::ptrdiff_t>(at));
  return frame;
}

TEST(XingHeaderTest, AnnouncedFrameCount) {
  // The frame count follows the flags when flag 1 is set.
  const Bytes xing = WithBytesAt(WithHeaderAt(SilentFrame(), 36, 3, 576, 1105), 44, Be32(1234));
  const Bytes noCount = WithHeaderAt(SilentFrame(), 36, 2, 576, 1105);
  // Fraunhofer's header: 32 bytes after the frame header, its frame count
  // after version, delay, quality and byte count.
  const Bytes vbri = WithBytesAt(
      SilentFrame(), 36,
      Join({Str("VBRI"), Bytes{0, 1, 0x09, 0x31, 0, 75}, Be32(200000), Be32(777), Bytes(8, 0)}));
  struct Case {
    const char* name;
    Bytes file;
    bool found;
    u32 frames;
  };
  const Case cases[] = {
      {"Xing with a frame count", Join({xing, SilentFrames(2)}), true, 1234},
      {"Xing without one", Join({noCount, SilentFrames(2)}), true, 0},
      {"VBRI", Join({vbri, SilentFrames(2)}), false, 777},
      {"no header", SilentFrames(3), false, 0},
  };
  for (const Case& c : cases) {
    ScratchFile scratch("xing.bin", c.file);
    const XingGap gap = ReadXingGap(scratch.handle(), 0, static_cast<u32>(c.file.size()));
    EXPECT_EQ(gap.found, c.found) << c.name;
    EXPECT_EQ(gap.announcedFrames, c.frames) << c.name;
    if (!c.found) {
      EXPECT_EQ(gap.Total(), 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace audio::test
