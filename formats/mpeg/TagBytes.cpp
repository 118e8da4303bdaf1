#include "formats/mpeg/TagBytes.h"

namespace audio {

u32 ReadBytesAt(platform::FileHandle file, u64 offset, void* buffer, u32 size) {
  if (size == 0) return 0;
  if (platform::FileSeek(file, static_cast<i64>(offset), platform::SeekOrigin::kBegin) < 0) {
    return 0;
  }
  u32 got = 0;
  if (!platform::FileRead(file, buffer, size, &got)) return 0;
  return got;
}

u32 FileSize32(platform::FileHandle file) {
  const i64 size = platform::FileSize(file);
  if (size < 0) return 0;
  return size > i64{0xFFFFFFFF} ? 0xFFFFFFFFu : static_cast<u32>(size);
}

}  // namespace audio
