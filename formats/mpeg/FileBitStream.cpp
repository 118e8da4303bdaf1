#include "formats/mpeg/FileBitStream.h"

namespace audio {

FileBitStream::FileBitStream(platform::FileHandle file, u32 start, u32 length) : file_(file) {
  SetRegion(start, length);
}

void FileBitStream::SetRegion(u32 start, u32 length) {
  dataStart_ = start;
  dataLength_ = length;
  Reset();
}

u32 FileBitStream::Reset() {
  platform::FileSeek(file_, dataStart_, platform::SeekOrigin::kBegin);
  bytesLeft_ = dataLength_;
  readPtr_ = bufferEnd_;
  // Regions of 512 MiB or more cannot be counted in 32-bit bit positions;
  // such a stream is read up to that point.
  totalBits_ = dataLength_ < (1u << 29) ? dataLength_ * 8 : 0xFFFFFFF8u;
  bitPos_ = 0;
  pending_.Clear();
  pastEnd_ = false;
  return totalBits_;
}

bool FileBitStream::Refill() {
  const u32 want = bytesLeft_ < kBufferSize ? bytesLeft_ : kBufferSize;
  if (want == 0) return false;
  u32 got = 0;
  if (!platform::FileRead(file_, buffer_, want, &got) || got == 0) {
    // The file ended (or failed) before the region did: the region ends here.
    const u64 missing = u64{bytesLeft_} * 8;
    totalBits_ = missing < totalBits_ ? static_cast<u32>(totalBits_ - missing) : 0;
    bytesLeft_ = 0;
    return false;
  }
  if (got < want) {
    // A short read: the bytes that did not come are not part of the region.
    const u64 missing = u64{bytesLeft_ - got} * 8;
    totalBits_ = missing < totalBits_ ? static_cast<u32>(totalBits_ - missing) : 0;
    bytesLeft_ = got;
  }
  readPtr_ = buffer_;
  bufferEnd_ = buffer_ + got;
  bytesLeft_ -= got;
  return true;
}

u32 FileBitStream::ReadBits(int n) {
  if (n <= 0) return 0;
  if (n > 24) {
    // The accumulator holds 32 bits: longer reads come in two parts.
    const u32 high = ReadBits(n - 16);
    return (high << 16) | ReadBits(16);
  }
  bitPos_ += static_cast<u32>(n);
  if (bitPos_ > totalBits_) {
    pastEnd_ = true;
    return 0;
  }
  while (n > pending_.count()) {
    if (readPtr_ == bufferEnd_ && !Refill()) {
      pastEnd_ = true;
      return 0;
    }
    pending_.Append(*readPtr_++);
  }
  return pending_.Take(n);
}

void FileBitStream::UnreadBits(u32 value, int n) {
  if (n <= 0) return;
  bitPos_ -= static_cast<u32>(pending_.PushBack(value, n));
}

}  // namespace audio
