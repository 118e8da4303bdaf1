// The Layer III bit reservoir: main data of the current frame, preceded by
// the tail of earlier frames that main_data_begin points back into.
#pragma once

#include <cstring>

#include "core/Types.h"

namespace audio {

class BitStreamInput;

class BitReservoir {
 public:
  static constexpr u32 kCapacity = 4095;

  BitReservoir() { Clear(); }

  // Drops everything held.
  void Clear();
  // Keeps the last `mainDataBegin` bytes held (zeros in front when fewer are
  // held) and appends up to `byteCount` bytes from `input`; reading starts at
  // the first kept byte.
  void Fill(i32 mainDataBegin, i32 byteCount, BitStreamInput& input);
  // Appends up to `byteCount` bytes from `input` behind everything held (the
  // oldest bytes go when it is full), for a frame that is not decoded but whose
  // main data later frames may point back into.
  void Append(i32 byteCount, BitStreamInput& input);
  // True when the reservoir holds the `mainDataBegin` bytes of earlier frames
  // that a frame's main data starts with. It does not after a restart in the
  // middle of a stream, until enough frames have been read.
  bool HoldsMainDataBegin(u32 mainDataBegin) const { return mainDataBegin <= validBytes_; }
  // Takes none of the bytes held as the stream's any more (a frame's main
  // data showed damage): a later frame whose main data begins in them is
  // passed over, as after a restart.
  void Distrust() { validBytes_ = 0; }

  // The next `n` bits (0 to 32), first bit highest; bits past the held data
  // read as 0.
  u32 Bits(int n) {
    if (n < 1) return 0;
    const u32 value = Peek32() >> (32 - n);
    position_ += static_cast<u32>(n);
    return value;
  }
  // The next 32 bits without taking them.
  u32 Peek32() const {
    const u32 byte = position_ >> 3;
    if (byte >= end_) return 0;
    const u8* p = data_ + byte;
    const u64 word =
        (u64{p[0]} << 32) | (u64{p[1]} << 24) | (u64{p[2]} << 16) | (u64{p[3]} << 8) | u64{p[4]};
    return static_cast<u32>(word >> (8 - (position_ & 7)));
  }
  // The next 64 bits without taking them; at least the first 57 are exact
  // (the last ones may be cut by the byte alignment of the load).
  u64 Peek64() const { return Peek64At(position_); }
  // The same from bit `position` on, for readers that keep their own place.
  u64 Peek64At(u32 position) const {
    const u32 byte = position >> 3;
    if (byte >= end_) return 0;
    u64 word;
    std::memcpy(&word, data_ + byte, sizeof(word));
    return FromBigEndian(word) << (position & 7);
  }
  void Skip(u32 n) { position_ += n; }
  // Bits taken since the last Fill.
  u32 Position() const { return position_; }

 private:
  // Appends `count` bytes of `input` at end_ (which the caller moves on).
  void TakeBytes(BitStreamInput& input, u32 count);

  static u64 FromBigEndian(u64 word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return word;
#else
    return __builtin_bswap64(word);
#endif
  }

  // Zero bytes behind the held data let Peek32 read whole words near the end
  // without a bounds test per byte.
  static constexpr u32 kPadding = 8;

  u8 data_[kCapacity + kPadding];
  u32 end_ = 0;         // bytes held
  u32 validBytes_ = 0;  // bytes at the end of the held ones that came from the stream
  u32 position_ = 0;
};

}  // namespace audio
