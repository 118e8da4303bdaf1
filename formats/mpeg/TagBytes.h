// The syncsafe fields of MPEG tag blocks and the file size the tag scanners
// work with. Plain big-endian fields are read with core/ByteOrder.h, and
// regions at an offset with platform::ReadAt.
#pragma once

#include "core/ByteOrder.h"
#include "core/Types.h"
#include "platform/File.h"

namespace audio {

// Seven bits per byte, most significant first. The bytes are not masked, as
// writers that ignore the rule are read the same way; the largest value,
// 255 * (2^21 + 2^14 + 2^7 + 1), still fits in 32 bits.
inline u32 ReadSyncsafe32(const u8* p) {
  return (u32{p[0]} << 21) + (u32{p[1]} << 14) + (u32{p[2]} << 7) + u32{p[3]};
}

// The size of the file, limited to the 32-bit offsets the tag scanners use;
// 0 when it cannot be queried.
u32 FileSize32(platform::FileHandle file);

}  // namespace audio
