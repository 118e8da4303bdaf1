// RIFF chunk identifiers and sizes, and a buffered chunk writer. Fields are
// little-endian, read and stored with the helpers of core/ByteOrder.h.
#pragma once

#include "core/ByteOrder.h"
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

// The size field the writer gives a body of `size` bytes: rounded up to even,
// except that 0xFFFFFFFF stays.
inline u32 EvenSize(u32 size) {
  return size == 0xFFFFFFFFu ? size : size + (size & 1u);
}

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
  [[nodiscard]] ResultCode Flush();

 private:
  FileHandle file_;
  u8 buffer_[4096] = {};
  u32 used_ = 0;
  bool failed_ = false;
};

}  // namespace audio
