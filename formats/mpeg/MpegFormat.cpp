#include "formats/mpeg/MpegFormat.h"

#include <cstring>

#include "decoder/FrameHeader.h"
#include "formats/mpeg/Id3v2Tag.h"
#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/TagBytes.h"

namespace audio {
namespace {

// An ID3v2 tag is skipped only if a frame header could still follow it in
// the head.
constexpr u32 kTagLimit = kProbeHeadSize - 4;
// How far past the tag, and how far into the head, a sync is looked for.
constexpr u32 kSyncWindow = 1024;
constexpr u32 kSyncLimit = 4064;

constexpr u32 kPackStartCode = 0x000001BA;
constexpr u32 kSystemHeaderCode = 0x000001BB;

// "½" is the byte 0xBD of code page 1252.
constexpr const char kAnyLayer[] = "MPEG Layer I,II,II\xBD,III Audio stream";

// Constant-initialised, so that they are complete before any registration
// that runs while the library loads. The elementary-stream and system-stream
// readers differ in their probe and variant; each format adds its names.
constexpr FileFormatDesc kAudioStream =
    FileFormatDesc().WithProbe(ProbeMpegAudio).WithOpenReader(OpenMpegReader);
constexpr FileFormatDesc kSystemStream =
    FileFormatDesc()
        .WithDescription("MPEG-1 System stream (audio + video)")
        .WithProbe(ProbeMpegSystem)
        .WithOpenReader(OpenMpegReader)
        .WithReaderVariant(kReaderSystemStream);

constexpr FileFormatDesc kMpaFormat = kAudioStream.WithExtension("mpa").WithDescription(kAnyLayer);
constexpr FileFormatDesc kMp1Format =
    kAudioStream.WithExtension("mp1").WithDescription("MPEG Layer I Audio stream");
constexpr FileFormatDesc kMp2Format =
    kAudioStream.WithExtension("mp2").WithDescription("MPEG Layer II Audio stream");
constexpr FileFormatDesc kMp3Format =
    kAudioStream.WithExtension("mp3").WithDescription("MPEG Layer III Audio stream");
constexpr FileFormatDesc kMpegFormat = kSystemStream.WithExtension("mpeg");
constexpr FileFormatDesc kMpgFormat = kSystemStream.WithExtension("mpg");
constexpr FileFormatDesc kMgpaFormat =
    kAudioStream.WithExtension("mgpa").WithDescription(kAnyLayer);
constexpr FileFormatDesc kMusFormat =
    kAudioStream.WithExtension("mus").WithDescription("Musifile MPEG Layer II Audio stream");
constexpr FileFormatDesc kMtsFormat =
    kAudioStream.WithExtension("mts").WithDescription("Media Touch Systems MPEG Layer II stream");

const FileFormatDesc* const kMpegReaders[kMpegReaderCount] = {
    &kMpaFormat, &kMp1Format,  &kMp2Format, &kMp3Format, &kMpegFormat,
    &kMpgFormat, &kMgpaFormat, &kMusFormat, &kMtsFormat};

}  // namespace

int ProbeMpegAudio(const u8* head) {
  if (std::memcmp(head, "RIFF", 4) == 0) return kProbeScoreNone;
  const u8* afterTag = SkipId3v2InBuffer(head, kTagLimit);
  if (afterTag == nullptr) return kProbeScoreNeutral;
  const u32 first = static_cast<u32>(afterTag - head);
  const u32 end = first + kSyncWindow < kSyncLimit ? first + kSyncWindow : kSyncLimit;
  for (u32 i = first; i < end; ++i) {
    if (head[i] == 0xFF && (head[i + 1] & 0xE0) == 0xE0) {
      FrameHeader header;
      return ParseFrameHeader(head + i, &header) ? kProbeScoreLikely : kProbeScoreWeak;
    }
  }
  return kProbeScoreNeutral;
}

int ProbeMpegSystem(const u8* head) {
  const u32 code = ReadBe32(head);
  return code == kPackStartCode || code == kSystemHeaderCode ? kProbeScoreStrong : kProbeScoreNone;
}

const FileFormatDesc* const* MpegReaderFormats() {
  return kMpegReaders;
}

void RegisterMpegReaders(FormatRegistry& registry) {
  for (const FileFormatDesc* desc : kMpegReaders) registry.RegisterFormat(desc);
}

}  // namespace audio
