/*
 * Gives the platform file size as 32 bits, saturating at 0xFFFFFFFF.
 */
#include "formats/mpeg/TagBytes.h"

namespace audio {

u32 FileSize32(platform::FileHandle file) {
  const i64 size = platform::FileSize(file);
  if (size < 0) return 0;
  return size > i64{0xFFFFFFFF} ? 0xFFFFFFFFu : static_cast<u32>(size);
}

}  // namespace audio
