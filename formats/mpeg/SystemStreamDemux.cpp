/*
 * Turns the audio packets of an MPEG system stream into one bit stream. ReadBits moves payload
 * bytes into the pending accumulator; when a packet is used up, it scans for the next start code,
 * parses packs and the system header (which picks the audio stream id) and skips packets of other
 * streams. File bytes come through a buffer via PeekByte and NextByte, which yield 0 once the data
 * has run out; Exhausted tells that case apart. The constructor calls Reset, which rewinds to byte
 * 0.
 */
#include "formats/mpeg/SystemStreamDemux.h"

namespace audio {
namespace {

constexpr u32 kEndCode = 0x1B9;
constexpr u32 kPackCode = 0x1BA;
constexpr u32 kSystemHeaderCode = 0x1BB;

}  // namespace

SystemStreamDemux::SystemStreamDemux(platform::FileHandle file, u32 fileSize)
    : file_(file), fileSize_(fileSize) {
  Reset();
}

// Clears the buffered and pending data; a failed seek records the error and leaves nothing to
// read.
u32 SystemStreamDemux::Reset() {
  readError_ = 0;
  bitPos_ = 0;
  payloadLeft_ = 0;
  pending_.Clear();
  bytesLeft_ = fileSize_;
  if (platform::FileSeek(file_, 0, platform::SeekOrigin::kBegin) < 0) {
    readError_ = platform::LastFileError();
    bytesLeft_ = 0;
  }
  // readPtr_ == bufferEnd_ marks the buffer as empty, so the next PeekByte refills it.
  readPtr_ = bufferEnd_;
  expectPack_ = true;
  pastEnd_ = false;
  return 0;
}

bool SystemStreamDemux::AtEnd() const {
  return pending_.count() == 0 && Exhausted();
}

void SystemStreamDemux::MarkExhausted() {
  bytesLeft_ = 0;
  readPtr_ = bufferEnd_;
  payloadLeft_ = 0;
}

u32 SystemStreamDemux::PeekByte() {
  if (readPtr_ == bufferEnd_) {
    // Never reads more than bytesLeft_, so fileSize_ bounds the data even when the file is longer.
    const u32 want = bytesLeft_ < kBufferSize ? bytesLeft_ : kBufferSize;
    u32 got = 0;
    if (want != 0 && !platform::FileRead(file_, buffer_, want, &got)) {
      readError_ = platform::LastFileError();
      got = 0;
    }
    // Zero bytes, from a failed read or from bytesLeft_ being 0, exhausts the stream and yields 0.
    if (got == 0) {
      MarkExhausted();
      return 0;
    }
    readPtr_ = buffer_;
    bufferEnd_ = buffer_ + got;
    // A short read means the file is shorter than it said: nothing follows.
    bytesLeft_ = got < want ? 0 : bytesLeft_ - got;
  }
  return *readPtr_;
}

u32 SystemStreamDemux::NextByte() {
  const u32 byte = PeekByte();
  if (readPtr_ != bufferEnd_) ++readPtr_;
  return byte;
}

// Skips across buffer refills and stops quietly at the end of the data; n of zero or less does
// nothing.
void SystemStreamDemux::SkipBytes(i64 n) {
  while (n > 0) {
    if (readPtr_ == bufferEnd_) {
      PeekByte();
      if (Exhausted()) return;
    }
    const i64 inBuffer = bufferEnd_ - readPtr_;
    const i64 take = n < inBuffer ? n : inBuffer;
    readPtr_ += take;
    n -= take;
  }
}

// Slides a 24-bit window until it holds 00 00 01, then adds the next byte: 00 00 01 BA gives
// 0x1BA. At the end of the data it returns the end code.
u32 SystemStreamDemux::NextStartCode() {
  u32 code = NextByte();
  code = (code << 8) | NextByte();
  code = (code << 8) | NextByte();
  while (code != 0x000001) {
    if (Exhausted()) return kEndCode;
    code = ((code << 8) | NextByte()) & 0xFFFFFF;
  }
  return 0x100 | NextByte();
}

// MPEG-1 packs start with the nibble 0010 and MPEG-2 packs with the bits 01; the low 3 bits of the
// tenth MPEG-2 byte count the stuffing.
void SystemStreamDemux::ParsePackHeader() {
  const u32 b = PeekByte();
  if ((b >> 4) == 0x2) {
    SkipBytes(8);  // MPEG-1 pack: system clock reference and mux rate
  } else if ((b >> 6) == 0x1) {
    SkipBytes(9);  // MPEG-2 pack
    SkipBytes(NextByte() & 7);
  }
}

void SystemStreamDemux::ParseSystemHeader() {
  const u32 high = NextByte();
  const i64 length = static_cast<i64>((high << 8) | NextByte());
  i64 left = length - 6;
  SkipBytes(6);
  bool audioTaken = false;
  bool videoTaken = false;
  bool otherTaken = false;
  while (left > 0 && !Exhausted()) {
    const u32 b = PeekByte();
    if (b < 0xBC) break;
    // Each entry is three bytes; the skip is capped at the bytes left in the header.
    SkipBytes(left < 3 ? left : 3);
    left -= 3;
    // Only the first id in each range is kept, so the audio stream listed first is the one
    // followed.
    if (b >= 0xC0 && b <= 0xDF && !audioTaken) {
      audioStreamId_ = b;
      audioTaken = true;
    } else if (b >= 0xE0 && b <= 0xEF && !videoTaken) {
      videoStreamId_ = b;
      videoTaken = true;
    } else if (b >= 0xF0 && !otherTaken) {
      otherStreamId_ = b;
      otherTaken = true;
    }
  }
}

u32 SystemStreamDemux::ParsePacketHeader(u32 id) {
  const u32 high = NextByte();
  i64 length = static_cast<i64>((high << 8) | NextByte());
  if (Exhausted()) return 0;
  if (id != audioStreamId_) {
    SkipBytes(length);
    return 0;
  }
  // Stuffing bytes; bounded by the packet length so that a run of 0xFF
  // cannot take the parse past the packet.
  while (PeekByte() == 0xFF && !Exhausted() && length > 0) {
    NextByte();
    --length;
  }
  u32 b = PeekByte();
  // Top bits 10 mark an MPEG-2 header: two flag bytes, a length byte and that many bytes, all
  // taken off the payload length.
  if ((b >> 6) == 0x2) {
    SkipBytes(2);  // MPEG-2 packet header: flags
    const u32 headerLength = NextByte();
    SkipBytes(headerLength);
    length -= 3 + static_cast<i64>(headerLength);
  } else {
    // MPEG-1: an optional buffer field (01), then a PTS (0010), a PTS and DTS (0011), or 0x0F for
    // no time stamp.
    if ((b >> 6) == 0x1) {
      SkipBytes(2);  // buffer scale and size
      length -= 2;
      b = PeekByte();
    }
    if ((b >> 4) == 0x2) {
      SkipBytes(5);  // presentation time stamp
      length -= 5;
    } else if ((b >> 4) == 0x3) {
      SkipBytes(10);  // presentation and decoding time stamps
      length -= 10;
    } else if (b == 0x0F) {
      SkipBytes(1);
      length -= 1;
    }
  }
  // A length used up or made negative by the header yields no payload.
  return length > 0 ? static_cast<u32>(length) : 0;
}

u32 SystemStreamDemux::ReadBits(int n) {
  if (n <= 0) return 0;
  // Splits larger reads so that each call asks for at most 24 bits: 32 bits are read as 16 and
  // then 16.
  if (n > 24) {
    const u32 high = ReadBits(n - 16);
    return (high << 16) | ReadBits(16);
  }
  // The position counts the bits asked for, even when the end of the data delivers fewer.
  bitPos_ += static_cast<u32>(n);
  while (n > pending_.count()) {
    while (payloadLeft_ == 0) {
      if (Exhausted()) {
        // What is pending is all there is: deliver it, right-aligned.
        pastEnd_ = true;
        return pending_.TakeAll();
      }
      const u32 code = NextStartCode();
      if (code == kEndCode) {
        expectPack_ = true;
      } else if (code == kPackCode) {
        ParsePackHeader();
        expectPack_ = false;
      } else if (code == kSystemHeaderCode) {
        ParseSystemHeader();
        expectPack_ = false;
      } else if (expectPack_) {
        // A packet without a pack before it: not a stream we can follow.
        MarkExhausted();
        pending_.Clear();
        pastEnd_ = true;
        return 0;
      } else {
        payloadLeft_ = ParsePacketHeader(code & 0xFF);
      }
    }
    PeekByte();
    // Going back to the loop lets the exhausted check hand out what is pending.
    if (Exhausted()) continue;  // the packet claimed more bytes than the file holds
    const u32 byte = NextByte();
    --payloadLeft_;
    pending_.Append(byte);
  }
  return pending_.Take(n);
}

void SystemStreamDemux::UnreadBits(u32 value, int n) {
  if (n <= 0) return;
  // Moves the position back only by as many bits as the accumulator took back.
  bitPos_ -= static_cast<u32>(pending_.PushBack(value, n));
}

}  // namespace audio
