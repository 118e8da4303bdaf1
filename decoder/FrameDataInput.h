// The bits of one frame held in memory, read by the layer decoders.
#pragma once

#include <cstring>

#include "core/ByteOrder.h"
#include "core/Types.h"
#include "decoder/BitStreamInput.h"

namespace audio {

// Reads from a byte range that outlives the reads. Bits past the range read as
// 0 and set PastEnd, so a frame whose fields ask for more bits than it holds
// is noticed instead of eating into the next frame.
class FrameDataInput final : public BitStreamInput {
 public:
  void Set(const u8* bytes, u32 length) {
    bytes_ = bytes;
    length_ = length;
    Reset();
  }

  u32 Reset() override {
    bitPos_ = 0;
    pastEnd_ = false;
    return length_ * 8;
  }

  u32 ReadBits(int n) override {
    if (n <= 0) return 0;
    if (n > 32) n = 32;
    const u32 pos = bitPos_;
    bitPos_ += static_cast<u32>(n);
    if (bitPos_ > length_ * 8) pastEnd_ = true;
    u64 word = 0;
    const u32 first = pos >> 3;
    if (first + 5 <= length_) {
      word = (u64{ReadBe32(bytes_ + first)} << 8) | bytes_[first + 4];
    } else {
      // The last bytes of the frame: what lies beyond it reads as zeros.
      for (u32 i = 0; i < 5; ++i)
        word = (word << 8) | (first + i < length_ ? bytes_[first + i] : 0u);
    }
    const int shift = 40 - static_cast<int>(pos & 7) - n;
    return static_cast<u32>((word >> shift) & ((u64{1} << n) - 1));
  }

  // Whole bytes are copied in one go when the position is on a byte
  // boundary. A last byte that the data holds only in part is left unread,
  // so that a caller reading on bit by bit gets its bits as before.
  u32 ReadBytes(u8* out, u32 n) override {
    const u32 bits = length_ * 8;
    const u32 whole = bitPos_ < bits ? (bits - bitPos_) / 8 : 0;
    const u32 count = n < whole ? n : whole;
    if ((bitPos_ & 7) == 0) {
      if (count > 0) std::memcpy(out, bytes_ + (bitPos_ >> 3), count);
      bitPos_ += 8 * count;
    } else {
      for (u32 i = 0; i < count; ++i) out[i] = static_cast<u8>(ReadBits(8));
    }
    return count;
  }

  // The bytes are still there: pushing back is moving back.
  void UnreadBits(u32, int n) override {
    if (n > 0) bitPos_ -= static_cast<u32>(n) < bitPos_ ? static_cast<u32>(n) : bitPos_;
  }

  u32 BitPosition() const override { return bitPos_; }
  bool AtEnd() const override { return bitPos_ >= length_ * 8; }
  bool PastEnd() const override { return pastEnd_; }

 private:
  const u8* bytes_ = nullptr;
  u32 length_ = 0;
  u32 bitPos_ = 0;
  bool pastEnd_ = false;
};

}  // namespace audio
