// Little-endian fields of RIFF chunks: typed readers over bytes and the file,
// and a buffered chunk writer.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

// A chunk identifier as the little-endian word its four bytes form.
constexpr u32 FourCC(const char (&id)[5]) {
  return u32{static_cast<u8>(id[0])} | (u32{static_cast<u8>(id[1])} << 8) |
         (u32{static_cast<u8>(id[2])} << 16) | (u32{static_cast<u8>(id[3])} << 24);
}

constexpr u32 kChunkHeaderBytes = 8;

inline u16 ReadLe16(const u8* p) {
  return static_cast<u16>(p[0] | (p[1] << 8));
}
inline u32 ReadLe32(const u8* p) {
  return u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24);
}
inline void StoreLe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void StoreLe32(u8* p, u32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// The size field the writer gives a body of `size` bytes: rounded up to even,
// except that 0xFFFFFFFF stays.
inline u32 EvenSize(u32 size) {
  return size == 0xFFFFFFFFu ? size : size + (size & 1u);
}

// Reads up to `size` bytes at `offset`; gives the number of bytes read (0 on
// an error or at the end of the file).
u32 ReadAt(FileHandle file, u64 offset, void* buffer, u32 size);

// Collects chunk fields in a small buffer and writes them to the file in
// pieces. The first failure sticks and is reported by Flush.
class ChunkWriter {
 public:
  explicit ChunkWriter(FileHandle file) : file_(file) {}

  void Le16(u16 value);
  void Le32(u32 value);
  void Bytes(const void* data, u32 size);
  void Zeros(u32 count);
  void Header(u32 id, u32 size) {
    Le32(id);
    Le32(size);
  }
  // Writes what is buffered; kCantWriteFile if any write so far failed.
  ResultCode Flush();

 private:
  FileHandle file_;
  u8 buffer_[4096] = {};
  u32 used_ = 0;
  bool failed_ = false;
};

}  // namespace audio
