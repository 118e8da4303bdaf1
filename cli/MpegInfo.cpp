#include "cli/MpegInfo.h"

#include <cstdio>
#include <cstring>

#include "cli/Text.h"
#include "decoder/FrameHeader.h"
#include "platform/File.h"

namespace audio::cli {
namespace {

// Junk tolerated between frames before the walk gives up.
constexpr u32 kMaxJunk = 65536;

u32 ReadBe32(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3];
}

// The length in bytes of a frame with this header; 0 for free format.
u32 FrameBytes(const FrameHeader& header) {
  const u32 kbps = static_cast<u32>(header.BitrateKbps());
  const u32 rate = static_cast<u32>(header.SampleRateHz());
  if (kbps == 0 || rate == 0) return 0;
  const u32 pad = header.padding ? 1 : 0;
  if (header.layer == 1) return (12 * kbps * 1000 / rate + pad) * 4;
  const u32 factor = header.layer == 3 && !header.IsMpeg1() ? 72 : 144;
  return factor * kbps * 1000 / rate + pad;
}

struct FrameWalk {
  FrameHeader first;
  u32 frames = 0;
  u64 bytes = 0;
  u64 samples = 0;
  i32 lowestKbps = 0;
  i32 highestKbps = 0;
  bool freeFormat = false;
};

// Walks the frame headers of the audio region.
bool WalkFrames(FileHandle file, u32 start, u32 length, FrameWalk* walk) {
  u32 pos = start;
  const u32 end = start + length;
  u32 junk = 0;
  while (pos + 4 <= end && junk < kMaxJunk) {
    u8 bytes[4];
    if (platform::ReadAt(file, pos, bytes, 4) != 4) break;
    FrameHeader header;
    const bool sync = bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
    if (!sync || !UnpackFrameHeader((u32{bytes[1] & 0x1Fu} << 16) | (u32{bytes[2]} << 8) | bytes[3],
                                    &header)) {
      ++pos;
      ++junk;
      continue;
    }
    if (walk->frames == 0) {
      walk->first = header;
    } else if (header.layer != walk->first.layer || header.version != walk->first.version ||
               header.sampleRateIndex != walk->first.sampleRateIndex) {
      // A sync pattern inside the data that is no frame of this stream.
      ++pos;
      ++junk;
      continue;
    }
    const u32 size = FrameBytes(header);
    if (size == 0) {
      walk->freeFormat = walk->frames == 0;
      break;
    }
    const i32 kbps = header.BitrateKbps();
    if (walk->frames == 0 || kbps < walk->lowestKbps) walk->lowestKbps = kbps;
    if (walk->frames == 0 || kbps > walk->highestKbps) walk->highestKbps = kbps;
    ++walk->frames;
    walk->bytes += size;
    walk->samples += static_cast<u32>(header.SamplesPerFrame());
    pos += size;
    junk = 0;
  }
  return walk->frames > 0 || walk->freeFormat;
}

const char* VersionName(i32 version) {
  return version == kMpeg1 ? "MPEG-1" : version == kMpeg2 ? "MPEG-2" : "MPEG-2.5";
}

const char* ModeName(i32 mode) {
  switch (mode) {
    case kJointStereo:
      return "joint stereo";
    case kDualChannel:
      return "dual channel";
    case kSingleChannel:
      return "single channel";
    default:
      return "stereo";
  }
}

// The kind ("Xing" or "Info"), frame and byte counts of the header in the
// first frame.
struct XingFigures {
  std::string kind;
  long long frames = -1;
  long long bytes = -1;
};

XingFigures ReadXingFigures(FileHandle file, u32 frameStart, u32 frameBytes) {
  XingFigures figures;
  u8 frame[2048] = {};
  const u32 wanted = frameBytes > 0 && frameBytes < sizeof frame ? frameBytes : sizeof frame;
  const u32 got = platform::ReadAt(file, frameStart, frame, wanted);
  for (u32 i = 4; i + 8 <= got; ++i) {
    const bool xing = std::memcmp(frame + i, "Xing", 4) == 0;
    if (!xing && std::memcmp(frame + i, "Info", 4) != 0) continue;
    figures.kind = xing ? "Xing" : "Info";
    const u32 flags = ReadBe32(frame + i + 4);
    u32 at = i + 8;
    if ((flags & 1) != 0 && at + 4 <= got) {
      figures.frames = ReadBe32(frame + at);
      at += 4;
    }
    if ((flags & 2) != 0 && at + 4 <= got) figures.bytes = ReadBe32(frame + at);
    break;
  }
  return figures;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string MpegInfo::Json(const std::string& indent) const {
  return "{" + json + "\n" + indent + "}";
}

bool ReadMpegInfo(FileReaderSource* reader, MpegInfo* info) {
  FramedAudioLayout layout;
  if (!reader->DescribeFramedAudio(&layout)) return false;
  info->text.clear();
  info->json.clear();
  const std::string inner = "\n      ";
  // Each figure under its name in the text and its key in the JSON.
  auto add = [&](const char* name, const char* key, const std::string& text,
                 const std::string& json) {
    info->text.emplace_back(name, text);
    if (!info->json.empty()) info->json += ",";
    info->json += inner + JsonString(key) + ": " + json;
  };
  if (layout.systemStream) {
    add("stream", "stream", "MPEG-1 system stream", JsonString("system"));
    return true;
  }
  add("stream", "stream", "elementary stream", JsonString("elementary"));
  FrameWalk walk;
  if (!WalkFrames(reader->file(), layout.regionStart, layout.regionLength, &walk)) return true;
  const FrameHeader& first = walk.first;
  add("version", "version", VersionName(first.version), JsonString(VersionName(first.version)));
  add("layer", "layer", std::to_string(first.layer), std::to_string(first.layer));
  add("mode", "mode", ModeName(first.mode), JsonString(ModeName(first.mode)));
  if (walk.freeFormat) {
    add("bit rate", "bitRate", "free format", JsonString("free"));
  } else {
    const double seconds =
        first.SampleRateHz() > 0 ? static_cast<double>(walk.samples) / first.SampleRateHz() : 0.0;
    const double average = seconds > 0 ? static_cast<double>(walk.bytes) * 8 / seconds / 1000 : 0;
    if (walk.lowestKbps == walk.highestKbps) {
      add("bit rate", "bitRate", std::to_string(walk.lowestKbps) + " kbit/s",
          std::to_string(walk.lowestKbps));
    } else {
      add("bit rate", "bitRate", "VBR, average " + Fixed(average, 1) + " kbit/s",
          JsonString("VBR"));
    }
    add("average bit rate", "averageBitRate", Fixed(average, 1) + " kbit/s", Fixed(average, 3));
    add("audio frames", "audioFrames", std::to_string(walk.frames), std::to_string(walk.frames));
  }
  const XingFigures xing =
      layout.gapHeaderFound
          ? ReadXingFigures(reader->file(), layout.gapHeaderFrameStart, layout.gapHeaderFrameBytes)
          : XingFigures();
  if (xing.kind.empty()) {
    add("xing", "xing", "none", "null");
    add("gapless", "gapless", "none", "null");
  } else {
    std::string text = xing.kind;
    std::string json = "{\"kind\": " + JsonString(xing.kind);
    if (xing.frames >= 0) {
      text += ", " + std::to_string(xing.frames) + " frames";
      json += ", \"frames\": " + std::to_string(xing.frames);
    }
    if (xing.bytes >= 0) {
      text += ", " + std::to_string(xing.bytes) + " bytes";
      json += ", \"bytes\": " + std::to_string(xing.bytes);
    }
    add("xing", "xing", text, json + "}");
    add("gapless", "gapless",
        "encoder delay " + std::to_string(layout.encoderDelay) + ", padding " +
            std::to_string(layout.padding),
        "{\"encoderDelay\": " + std::to_string(layout.encoderDelay) +
            ", \"padding\": " + std::to_string(layout.padding) + "}");
  }
  return true;
}

}  // namespace audio::cli
