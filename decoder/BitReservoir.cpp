#include "decoder/BitReservoir.h"

#include <cstring>

#include "decoder/BitStreamInput.h"

namespace audio {

void BitReservoir::Clear() {
  std::memset(data_, 0, sizeof(data_));
  end_ = 0;
  validBytes_ = 0;
  position_ = 0;
}

void BitReservoir::TakeBytes(BitStreamInput& input, u32 count) {
  u8* out = data_ + end_;
  // Bytes the input no longer holds read as zeros, one by one, so that it
  // notices the read past its end.
  for (u32 i = input.ReadBytes(out, count); i < count; ++i)
    out[i] = static_cast<u8>(input.ReadBits(8));
}

void BitReservoir::Fill(i32 mainDataBegin, i32 byteCount, BitStreamInput& input) {
  if (mainDataBegin < 1) {
    end_ = 0;
    validBytes_ = 0;
  } else {
    const u32 keep =
        mainDataBegin < static_cast<i32>(kCapacity) ? static_cast<u32>(mainDataBegin) : kCapacity;
    if (end_ < keep) {
      // The frame points back before the first byte we hold (the first frames
      // after a restart): the missing bytes decode as zeros.
      std::memmove(data_ + (keep - end_), data_, end_);
      std::memset(data_, 0, keep - end_);
    } else {
      std::memmove(data_, data_ + (end_ - keep), keep);
    }
    end_ = keep;
    if (validBytes_ > keep) validBytes_ = keep;
  }
  const u32 room = kCapacity - end_;
  const u32 count = byteCount <= 0
                        ? 0
                        : (static_cast<u32>(byteCount) < room ? static_cast<u32>(byteCount) : room);
  TakeBytes(input, count);
  end_ += count;
  validBytes_ += count;
  std::memset(data_ + end_, 0, kPadding);
  position_ = 0;
}

void BitReservoir::Append(i32 byteCount, BitStreamInput& input) {
  u32 count = byteCount <= 0 ? 0 : static_cast<u32>(byteCount);
  for (; count > kCapacity; --count) input.ReadBits(8);  // only the newest bytes fit
  if (end_ + count > kCapacity) {
    const u32 drop = end_ + count - kCapacity;
    std::memmove(data_, data_ + drop, end_ - drop);
    end_ -= drop;
    if (validBytes_ > end_) validBytes_ = end_;
  }
  TakeBytes(input, count);
  end_ += count;
  validBytes_ += count;
  std::memset(data_ + end_, 0, kPadding);
  position_ = 0;
}

}  // namespace audio
