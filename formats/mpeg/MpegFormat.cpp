#include "formats/mpeg/MpegFormat.h"

#include <cstring>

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
constexpr const char kSystemStream[] = "MPEG-1 System stream (audio + video)";

constexpr i32 kElementaryStream = 0;
constexpr i32 kSystemStreamVariant = 1;

constexpr FileFormatDesc MpegReader(const char* extension, const char* description,
                                    ProbeFunction probe, i32 variant) {
  return {extension, description, probe, OpenMpegReader, variant, nullptr, nullptr, 1, 1000, 0};
}

// Constant-initialised, so that they are complete before any registration
// that runs while the library loads.
constexpr FileFormatDesc kMpaFormat =
    MpegReader("mpa", kAnyLayer, ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMp1Format =
    MpegReader("mp1", "MPEG Layer I Audio stream", ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMp2Format =
    MpegReader("mp2", "MPEG Layer II Audio stream", ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMp3Format =
    MpegReader("mp3", "MPEG Layer III Audio stream", ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMpegFormat =
    MpegReader("mpeg", kSystemStream, ProbeMpegSystem, kSystemStreamVariant);
constexpr FileFormatDesc kMpgFormat =
    MpegReader("mpg", kSystemStream, ProbeMpegSystem, kSystemStreamVariant);
constexpr FileFormatDesc kMgpaFormat =
    MpegReader("mgpa", kAnyLayer, ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMusFormat =
    MpegReader("mus", "Musifile MPEG Layer II Audio stream", ProbeMpegAudio, kElementaryStream);
constexpr FileFormatDesc kMtsFormat = MpegReader("mts", "Media Touch Systems MPEG Layer II stream",
                                                 ProbeMpegAudio, kElementaryStream);

const FileFormatDesc* const kMpegReaders[kMpegReaderCount] = {
    &kMpaFormat, &kMp1Format,  &kMp2Format, &kMp3Format, &kMpegFormat,
    &kMpgFormat, &kMgpaFormat, &kMusFormat, &kMtsFormat};

// A frame header's second and third bytes, after the sync byte: version and
// layer not reserved, bit-rate index not "bad", sampling rate not reserved.
bool IsValidHeader(const u8* afterSync) {
  const u32 version = (afterSync[0] >> 3) & 3u;
  const u32 layer = (afterSync[0] >> 1) & 3u;
  const u32 bitRateIndex = afterSync[1] >> 4;
  const u32 sampleRateIndex = (afterSync[1] >> 2) & 3u;
  return version != 1 && layer != 0 && bitRateIndex != 15 && sampleRateIndex != 3;
}

}  // namespace

int ProbeMpegAudio(const u8* head) {
  if (std::memcmp(head, "RIFF", 4) == 0) return 0;
  const u8* afterTag = SkipId3v2InBuffer(head, kTagLimit);
  if (afterTag == nullptr) return 2;
  const u32 first = static_cast<u32>(afterTag - head);
  const u32 end = first + kSyncWindow < kSyncLimit ? first + kSyncWindow : kSyncLimit;
  for (u32 i = first; i < end; ++i) {
    if (head[i] == 0xFF && (head[i + 1] & 0xE0) == 0xE0) return IsValidHeader(head + i + 1) ? 3 : 1;
  }
  return 2;
}

int ProbeMpegSystem(const u8* head) {
  const u32 code = ReadBe32(head);
  return code == kPackStartCode || code == kSystemHeaderCode ? 4 : 0;
}

const FileFormatDesc* const* MpegReaderFormats() {
  return kMpegReaders;
}

void RegisterMpegReaders(FormatRegistry& registry) {
  for (const FileFormatDesc* desc : kMpegReaders) registry.RegisterFormat(desc);
}

}  // namespace audio
