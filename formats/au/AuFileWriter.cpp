#include "formats/au/AuFileWriter.h"

#include <cstring>
#include <optional>

#include "core/TaggedSource.h"
#include "formats/au/AuHeader.h"
#include "platform/File.h"

namespace audio {
namespace {

[[nodiscard]] ResultCode WriteAll(FileHandle file, const void* bytes, u32 size) {
  u32 written = 0;
  if (size == 0) return kOk;
  return platform::FileWrite(file, bytes, size, &written) && written == size ? kOk : kCantWriteFile;
}

}  // namespace

ResultCode AuFileWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) return result;

  const char* comment = GetTag(kTagComment);
  // The annotation keeps the comment's terminating zero.
  const u32 annotationSize = comment != nullptr ? static_cast<u32>(std::strlen(comment)) + 1 : 0;

  AuHeader header;
  header.dataOffset = kAuHeaderBytes + annotationSize;
  // A stream announces an unknown size, which readers take as "up to the
  // end"; a file gets its size once the samples are written.
  header.dataSize = streaming() ? kAuUnknownSize : 0;
  header.rate = rate;
  header.channels = static_cast<u32>(channels);
  const std::optional<SampleFormat> stored = storedFormat();
  if (!stored || !AuEncodingOf(*stored, &header.encoding)) return kUnsupportedDataFormat;

  bigEndian = true;
  result = Prepare();
  if (Failed(result)) return result;

  u8 bytes[kAuHeaderBytes];
  StoreAuHeader(header, bytes);
  result = WriteAll(file(), bytes, kAuHeaderBytes);
  if (Succeeded(result)) result = WriteAll(file(), comment, annotationSize);
  if (Failed(result)) return result;

  result = PullSink::Run();
  if (Failed(result) || streaming()) return result;

  const u64 dataSize = u64{bytesPerSample} * writtenFrames * static_cast<u32>(channels);
  // A size that does not fit is stored as "unknown", which readers take as
  // "up to the end of the file".
  header.dataSize = dataSize >= kAuUnknownSize ? kAuUnknownSize : static_cast<u32>(dataSize);
  StoreAuHeader(header, bytes);
  if (platform::FileSeek(file(), 0, platform::SeekOrigin::kBegin) < 0) return kCantWriteFile;
  return WriteAll(file(), bytes, kAuHeaderBytes);
}

}  // namespace audio
