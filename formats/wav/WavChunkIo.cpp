/*
 * Buffers little-endian chunk fields and writes them to the file whenever the 4096-byte buffer
 * fills, and on Flush.
 */
#include "formats/wav/WavChunkIo.h"

#include <cstring>

#include "platform/File.h"

namespace audio {

void ChunkWriter::Le16(u16 value) {
  u8 bytes[2];
  StoreLe16(bytes, value);
  Bytes(bytes, 2);
}

void ChunkWriter::Le32(u32 value) {
  u8 bytes[4];
  StoreLe32(bytes, value);
  Bytes(bytes, 4);
}

void ChunkWriter::Bytes(const void* data, u32 size) {
  const u8* p = static_cast<const u8*>(data);
  while (size > 0) {
    // After a failed flush, the rest of this call is dropped; failed_ stays set, so the final
    // Flush reports the error.
    if (used_ == sizeof buffer_ && Failed(Flush())) return;
    const u32 room = static_cast<u32>(sizeof buffer_) - used_;
    const u32 n = size < room ? size : room;
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
}

void ChunkWriter::Zeros(u32 count) {
  // Zeros are written from a static 16-byte block.
  static const u8 kZeros[16] = {};
  while (count > 0) {
    const u32 n = count < sizeof kZeros ? count : static_cast<u32>(sizeof kZeros);
    Bytes(kZeros, n);
    count -= n;
  }
}

ResultCode ChunkWriter::Flush() {
  if (!failed_ && used_ > 0) {
    u32 written = 0;
    failed_ = !platform::FileWrite(file_, buffer_, used_, &written) || written != used_;
  }
  // The buffer is emptied even on failure, so later writes still have room.
  used_ = 0;
  return failed_ ? kCantWriteFile : kOk;
}

}  // namespace audio
