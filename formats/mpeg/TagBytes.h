// Typed readers for the big-endian and syncsafe fields of MPEG tag blocks,
// and a bounded read at a file offset.
#pragma once

#include "core/Types.h"
#include "platform/File.h"

namespace audio {

inline u32 ReadBe16(const u8* p) {
  return (u32{p[0]} << 8) | u32{p[1]};
}
inline u32 ReadBe24(const u8* p) {
  return (u32{p[0]} << 16) | (u32{p[1]} << 8) | u32{p[2]};
}
inline u32 ReadBe32(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}
// Seven bits per byte, most significant first. The bytes are not masked, as
// writers that ignore the rule are read the same way; the largest value,
// 255 * (2^21 + 2^14 + 2^7 + 1), still fits in 32 bits.
inline u32 ReadSyncsafe32(const u8* p) {
  return (u32{p[0]} << 21) + (u32{p[1]} << 14) + (u32{p[2]} << 7) + u32{p[3]};
}

// Reads up to `size` bytes at `offset`; the number of bytes read, 0 on an
// error or at the end of the file.
u32 ReadBytesAt(platform::FileHandle file, u64 offset, void* buffer, u32 size);

// The size of the file, limited to the 32-bit offsets the tag scanners use;
// 0 when it cannot be queried.
u32 FileSize32(platform::FileHandle file);

}  // namespace audio
