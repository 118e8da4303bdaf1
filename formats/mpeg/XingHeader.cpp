#include "formats/mpeg/XingHeader.h"

#include <cstring>

#include "decoder/FrameHeader.h"
#include "formats/mpeg/TagBytes.h"

namespace audio {
namespace {

constexpr u32 kScanBytes = 2048;
// The sync is searched for only where a whole header could still follow.
constexpr u32 kHeaderRoom = 128;
constexpr u32 kFlagFrames = 1, kFlagBytes = 2, kFlagSeekTable = 4, kFlagQuality = 8;
constexpr u32 kLameExtensionBytes = 24;
// Fraunhofer's header sits 32 bytes after the frame header, whatever the
// mode; its frame count follows the version, delay, quality and byte count.
constexpr u32 kVbriOffset = 36;
constexpr u32 kVbriFramesOffset = 14;
constexpr u32 kLargestPlausibleGap = 3000;

constexpr u32 kVersion1 = 3;
constexpr u32 kMonoMode = 3;

// Length of the Layer III frame whose header is at `h`; 0 for other layers,
// free format and invalid fields.
u32 Layer3FrameBytes(const u8* h) {
  FrameHeader header;
  if (!ParseFrameHeader(h, &header) || header.layer != 3) return 0;
  return header.FrameBytes();
}

// Offset of the Xing/Info header from the frame start: after the header and
// the side information, whose size depends on the version and channel mode.
u32 HeaderOffset(const u8* h) {
  const bool mpeg1 = ((h[1] >> 3) & 3u) == kVersion1;
  const bool mono = ((h[3] >> 6) & 3u) == kMonoMode;
  if (mpeg1) return mono ? 21 : 36;
  return mono ? 13 : 21;
}

u32 Clamp(u32 samples) {
  return samples > kLargestPlausibleGap ? 0 : samples;
}

}  // namespace

XingGap ReadXingGap(platform::FileHandle file, u32 start, u32 length, int* readError) {
  XingGap gap;
  u32 n = length < kScanBytes ? length : kScanBytes;
  if (n <= kHeaderRoom) return gap;
  u8 bytes[kScanBytes];
  n = platform::ReadAt(file, start, bytes, n, readError);
  if (n <= kHeaderRoom) return gap;

  u32 sync = 0;
  for (; sync < n - kHeaderRoom; ++sync) {
    const u32 word = ReadBe16(bytes + sync);
    if (word != 0xFFFF && (word & 0xFFE0) == 0xFFE0) break;
  }
  if (sync == n - kHeaderRoom) return gap;

  const u8* frame = bytes + sync;
  const u32 vbri = sync + kVbriOffset;
  if (vbri + kVbriFramesOffset + 4 <= n && std::memcmp(bytes + vbri, "VBRI", 4) == 0 &&
      Layer3FrameBytes(frame) > 0) {
    gap.announcedFrames = ReadBe32(bytes + vbri + kVbriFramesOffset);
    gap.frameOffset = sync;
    return gap;
  }
  u32 at = sync + HeaderOffset(frame);
  if (at + 8 > n) return gap;
  if (std::memcmp(bytes + at, "Xing", 4) != 0 && std::memcmp(bytes + at, "Info", 4) != 0) {
    return gap;
  }
  const u32 flags = ReadBe32(bytes + at + 4);
  at += 8;
  u32 announced = 0;
  if (flags & kFlagFrames) {
    if (at + 4 > n) return gap;
    announced = ReadBe32(bytes + at);
    at += 4;
  }
  if (flags & kFlagBytes) at += 4;
  if (flags & kFlagSeekTable) at += 100;
  if (flags & kFlagQuality) at += 4;
  if (at + kLameExtensionBytes > n) return gap;

  const u8* extension = bytes + at;
  gap.found = true;
  gap.encoderDelay = Clamp((u32{extension[21]} << 4) | (extension[22] >> 4));
  gap.padding = Clamp((u32{extension[22] & 0x0Fu} << 8) | extension[23]);
  gap.frameOffset = sync;
  gap.frameBytes = Layer3FrameBytes(frame);
  gap.announcedFrames = announced;
  return gap;
}

}  // namespace audio
