// The bits an MPEG bit source has taken from its bytes but not yet handed
// out, shared by the elementary-stream and system-stream inputs.
#pragma once

#include "core/Types.h"

namespace audio {

// Holds up to 32 pending bits, oldest most significant. Whole bytes are
// appended behind the pending bits and reads take from the front, so a read
// of up to 24 bits always fits after topping up byte by byte.
class BitAccumulator {
 public:
  int count() const { return count_; }

  void Append(u32 byte) {
    bits_ = (bits_ << 8) | byte;
    count_ += 8;
  }

  // The oldest `n` pending bits, right-aligned; `n` is at most count().
  u32 Take(int n) {
    const u32 value = LowBits(bits_ >> (count_ - n), n);
    count_ -= n;
    bits_ = LowBits(bits_, count_);
    return value;
  }

  // Everything pending, right-aligned, leaving nothing.
  u32 TakeAll() {
    const u32 rest = bits_;
    Clear();
    return rest;
  }

  // Puts the low `n` bits of `value` in front of the pending bits. Only 32
  // bits fit, so a larger push back keeps the newest bits; gives the number
  // of bits actually pushed back.
  int PushBack(u32 value, int n) {
    if (n + count_ > 32) n = 32 - count_;
    if (n <= 0) return 0;
    bits_ |= LowBits(value, n) << count_;
    count_ += n;
    return n;
  }

  void Clear() {
    bits_ = 0;
    count_ = 0;
  }

 private:
  static u32 LowBits(u32 value, int n) { return n >= 32 ? value : value & ((1u << n) - 1); }

  u32 bits_ = 0;
  int count_ = 0;
};

}  // namespace audio
