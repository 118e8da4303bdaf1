// An elementary MPEG audio stream held in one contiguous region of a file.
#pragma once

#include "decoder/BitStreamInput.h"
#include "formats/mpeg/BitAccumulator.h"
#include "platform/File.h"

namespace audio {

// Delivers the bytes of [start, start + length) of a file through a
// 4096-byte buffer, and never reads outside that region.
//
// The region is given by the owner: the MPEG reader opens the file, works out
// where the audio bytes lie (after an ID3v2 tag at the start, before ID3v1 and
// Lyrics3 blocks at the end) and passes that region to the constructor, or
// narrows it later with SetRegion. This class does no tag scanning itself.
class FileBitStream final : public BitStreamInput {
 public:
  static constexpr u32 kBufferSize = 4096;

  // `file` stays owned by the caller and must outlive this object. The file
  // position is moved to `start`.
  FileBitStream(platform::FileHandle file, u32 start, u32 length);
  ~FileBitStream() override = default;
  FileBitStream(const FileBitStream&) = delete;
  FileBitStream& operator=(const FileBitStream&) = delete;

  // Replaces the region and rewinds to its start (as Reset does).
  void SetRegion(u32 start, u32 length);
  u32 dataStart() const { return dataStart_; }
  u32 dataLength() const { return dataLength_; }

  u32 Reset() override;
  u32 ReadBits(int n) override;
  void UnreadBits(u32 value, int n) override;
  u32 BitPosition() const override { return bitPos_; }
  bool AtEnd() const override { return bitPos_ >= totalBits_; }
  bool PastEnd() const override { return pastEnd_; }
  int ReadError() const override { return readError_; }
  u32 ReadBytes(u8* out, u32 n) override;

 private:
  // Loads the next part of the region into the buffer; false when none is left.
  bool Refill();

  platform::FileHandle file_;
  u32 dataStart_ = 0;
  u32 dataLength_ = 0;
  u8 buffer_[kBufferSize];
  const u8* bufferEnd_ = buffer_;
  u32 bytesLeft_ = 0;
  const u8* readPtr_ = buffer_;
  u32 totalBits_ = 0;
  u32 bitPos_ = 0;
  BitAccumulator pending_;
  bool pastEnd_ = false;
  int readError_ = 0;
};

}  // namespace audio
