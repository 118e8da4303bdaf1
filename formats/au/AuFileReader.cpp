#include "formats/au/AuFileReader.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/FileFormatDesc.h"
#include "formats/au/AuHeader.h"
#include "platform/File.h"

namespace audio {
namespace {

// The longest annotation taken as the comment; the rest of a longer one is
// skipped like any padding before the samples.
constexpr u32 kMaxAnnotationBytes = 1048576;

}  // namespace

ResultCode AuFileReader::Open() {
  SetAnnouncedFrames(0);
  u8 bytes[kAuHeaderBytes] = {};
  AuHeader header;
  int readError = 0;
  const u32 got = platform::ReadAt(file(), 0, bytes, kAuHeaderBytes, &readError);
  if (readError != 0) return ReadFailed(readError);
  if (got != kAuHeaderBytes || !ParseAuHeader(bytes, &header)) {
    SetRefusal("no AU header (.snd and 24 bytes)");
    return kFileCorrupt;
  }
  const i64 sizeOfFile = platform::FileSize(file());
  const u64 fileSize = sizeOfFile > 0 ? static_cast<u64>(sizeOfFile) : 0;
  // No samples can start past the end of the file, and a stream without
  // channels or rate has no frames to divide into.
  if (header.dataOffset > fileSize || header.channels == 0 || header.rate == 0 ||
      header.rate > kMaxSampleRate) {
    SetRefusal(header.dataOffset > fileSize ? "data offset %u beyond the end of the file"
               : header.channels == 0       ? "no channels (data offset %u)"
               : header.rate == 0           ? "sample rate 0 (data offset %u)"
                                  : "sample rate beyond the largest taken (data offset %u)",
               header.dataOffset);
    return kFileCorrupt;
  }
  // Every channel needs its own buffer; past this the file is not one we can
  // take, however much memory there is.
  if (desc() != nullptr && header.channels > static_cast<u32>(desc()->maxChannels)) {
    return kUnsupportedChannelFormat;
  }
  const u64 inFile = fileSize - header.dataOffset;
  // A size beyond the end of the file announced more than is there (a file
  // cut short); the unknown size of a stream announces nothing.
  u32 cutDataSize = 0;
  if (header.dataSize == kAuUnknownSize || header.dataSize == 0 ||
      u64{header.dataOffset} + header.dataSize > fileSize) {
    if (header.dataSize != kAuUnknownSize) cutDataSize = header.dataSize;
    header.dataSize = static_cast<u32>(inFile > 0xFFFFFFFFu ? 0xFFFFFFFFu : inFile);
  }

  if (header.dataOffset > kAuHeaderBytes) {
    u32 length = header.dataOffset - kAuHeaderBytes;
    if (length > kMaxAnnotationBytes) length = kMaxAnnotationBytes;
    std::unique_ptr<char[]> annotation(new (std::nothrow) char[length]);
    if (annotation) {
      const u32 text =
          platform::ReadAt(file(), kAuHeaderBytes, annotation.get(), length, &readError);
      if (readError != 0) return ReadFailed(readError);
      SetTag(kTagComment, annotation.get(), static_cast<int>(text));
    }
  }

  channels = header.channels;
  rate = header.rate;
  dataOffset = header.dataOffset;
  bigEndian = header.bigEndian;
  unsignedSamples = false;
  sampleFormat = AuEncodingFormat(header.encoding);
  if (sampleFormat == nullptr) {
    sampleFormat = "";
    SetRefusal("encoding %u is not supported", header.encoding);
    return kUnsupportedCompression;
  }
  const ResultCode result = SetBitsFromSampleFormat();
  if (Failed(result)) return result;
  const u64 count = u64{header.dataSize} / channels * 8 / static_cast<u32>(bitsPerSample);
  // The largest count is reserved for "length unknown".
  frames = static_cast<u32>(count < kUnknownLength ? count : kUnknownLength - 1);
  SetAnnouncedFrames(u64{cutDataSize} / channels * 8 / static_cast<u32>(bitsPerSample));
  return kOk;
}

}  // namespace audio
