/*
 * Collects the figures that tools show for an MPEG audio stream by reading the file directly,
 * apart from the decoder. WalkMpegFrames hops from one frame header to the next, skipping junk a
 * byte at a time, and tallies frames, bytes, samples and the bitrate range. ReadGapHeaderCounts
 * reads the counts of a Xing/Info header. Both fill the caller's FramedStreamInfo. WalkMpegFrames
 * recognises the first frame by audioFrames being 0, so that field must start at 0.
 */
#include "formats/mpeg/MpegStreamFacts.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "decoder/FrameHeader.h"
#include "platform/File.h"

namespace audio {
namespace {

// Junk tolerated between frames before the walk gives up.
constexpr u32 kMaxJunk = 65536;

}  // namespace

void WalkMpegFrames(platform::FileHandle file, u32 start, u32 length, FramedStreamInfo* info) {
  FrameHeader first;
  u32 pos = start;
  const u32 end = start + length;
  u32 junk = 0;
  // The walk stops at the region end, at a short read, or after kMaxJunk unparsable bytes in a
  // row.
  while (pos + 4 <= end && junk < kMaxJunk) {
    u8 bytes[4];
    if (platform::ReadAt(file, pos, bytes, 4) != 4) break;
    FrameHeader header;
    if (!ParseFrameHeader(bytes, &header)) {
      ++pos;
      ++junk;
      continue;
    }
    // The first valid header fixes the layer, version and rate; a later header that differs is
    // stepped over like junk.
    if (info->audioFrames == 0) {
      first = header;
    } else if (header.layer != first.layer || header.version != first.version ||
               header.sampleRateIndex != first.sampleRateIndex) {
      // A sync pattern inside the data that is no frame of this stream.
      ++pos;
      ++junk;
      continue;
    }
    const u32 size = header.FrameBytes();
    // FrameBytes is 0 for free format, whose length the header does not give, so the walk cannot
    // step past it; freeFormat is set only if no frame was counted before it.
    if (size == 0) {
      info->freeFormat = info->audioFrames == 0;
      break;
    }
    const i32 kbps = header.BitrateKbps();
    if (info->audioFrames == 0 || kbps < info->lowestKbps) info->lowestKbps = kbps;
    if (info->audioFrames == 0 || kbps > info->highestKbps) info->highestKbps = kbps;
    ++info->audioFrames;
    info->audioBytes += size;
    info->audioSamples += static_cast<u32>(header.SamplesPerFrame());
    pos += size;
    // A counted frame resets the run, so kMaxJunk limits each gap and not their sum.
    junk = 0;
  }
  // A free-format first frame counts as found with audioFrames 0, so the fields of `first` are
  // still filled in.
  info->framesFound = info->audioFrames > 0 || info->freeFormat;
  if (!info->framesFound) return;
  info->version = MpegVersionName(first.version);
  info->layer = first.layer;
  info->mode = ChannelModeName(first.mode);
  info->sampleRate = first.SampleRateHz();
}

void ReadGapHeaderCounts(platform::FileHandle file, u32 frameStart, u32 frameBytes,
                         FramedStreamInfo* info) {
  u8 frame[2048] = {};
  // Reads the frame's own length when it is known and below 2048, else 2048: frameBytes 417 reads
  // 417 bytes, and 0 or 4000 reads 2048.
  const u32 wanted = frameBytes > 0 && frameBytes < sizeof frame ? frameBytes : sizeof frame;
  const u32 got = platform::ReadAt(file, frameStart, frame, wanted);
  // Starts past the 4-byte frame header and needs 8 bytes for the tag and flags; the first "Xing"
  // or "Info" wins.
  for (u32 i = 4; i + 8 <= got; ++i) {
    const bool xing = std::memcmp(frame + i, "Xing", 4) == 0;
    if (!xing && std::memcmp(frame + i, "Info", 4) != 0) continue;
    info->gapHeaderKind = xing ? "Xing" : "Info";
    const u32 flags = ReadBe32(frame + i + 4);
    u32 at = i + 8;
    // The frame count (flag 1) comes before the byte count (flag 2), so the byte count's offset
    // depends on flag 1.
    if ((flags & 1) != 0 && at + 4 <= got) {
      info->gapHeaderFrames = ReadBe32(frame + at);
      at += 4;
    }
    if ((flags & 2) != 0 && at + 4 <= got) info->gapHeaderBytes = ReadBe32(frame + at);
    break;
  }
}

}  // namespace audio
