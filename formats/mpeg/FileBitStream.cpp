#include "formats/mpeg/FileBitStream.h"

#include <algorithm>
#include <cstring>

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
  readError_ = 0;
  bytesLeft_ = dataLength_;
  if (platform::FileSeek(file_, dataStart_, platform::SeekOrigin::kBegin) < 0) {
    readError_ = platform::LastFileError();
    bytesLeft_ = 0;
  }
  readPtr_ = bufferEnd_;
  // Regions of 512 MiB or more cannot be counted in 32-bit bit positions;
  // such a stream is read up to that point.
  totalBits_ = dataLength_ < (1u << 29) ? dataLength_ * 8 : 0xFFFFFFF8u;
  if (readError_ != 0) totalBits_ = 0;
  bitPos_ = 0;
  pending_.Clear();
  pastEnd_ = false;
  return totalBits_;
}

bool FileBitStream::Refill() {
  const u32 want = bytesLeft_ < kBufferSize ? bytesLeft_ : kBufferSize;
  if (want == 0) return false;
  u32 got = 0;
  const bool failed = !platform::FileRead(file_, buffer_, want, &got);
  if (failed) {
    // What a failed read delivered is not trusted.
    readError_ = platform::LastFileError();
    got = 0;
  }
  if (got == 0) {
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

u32 FileBitStream::ReadBytes(u8* out, u32 n) {
  u32 done = 0;
  while (done < n) {
    const u32 whole = bitPos_ < totalBits_ ? (totalBits_ - bitPos_) / 8 : 0;
    const u32 buffered = static_cast<u32>(bufferEnd_ - readPtr_);
    if (pending_.count() != 0 || bitPos_ % 8 != 0 || pastEnd_ || whole == 0 || buffered == 0) {
      // Held-back bits, a refill or the end: one byte the ordinary way.
      if (BitStreamInput::ReadBytes(out + done, 1) == 0) break;
      ++done;
      continue;
    }
    const u32 count = std::min({n - done, whole, buffered});
    std::memcpy(out + done, readPtr_, count);
    readPtr_ += count;
    bitPos_ += count * 8;
    done += count;
  }
  return done;
}

}  // namespace audio
