#include "decoder/FrameSync.h"

#include <cstring>

namespace audio {

bool SameMpegStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRateIndex == b.sampleRateIndex &&
         (a.bitrateIndex == 0) == (b.bitrateIndex == 0);
}

FrameSync::FrameSync(BitStreamInput* input) : input_(input) {
  Reset();
}

void FrameSync::Reset() {
  input_->Reset();
  head_ = tail_ = 0;
  inputDone_ = false;
  offset_ = 0;
  synced_ = false;
  haveStream_ = false;
  last_ = FrameHeader();
  freeBytes_ = 0;
}

bool FrameSync::Ensure(u32 n) {
  if (Available() >= n) return true;
  if (n > kWindowBytes) return false;
  if (head_ + n > kWindowBytes) {
    std::memmove(window_, window_ + head_, Available());
    tail_ -= head_;
    head_ = 0;
  }
  if (Available() < n && !inputDone_) {
    const u32 want = n - Available();
    const u32 got = input_->ReadBytes(window_ + tail_, want);
    tail_ += got;
    if (got < want) inputDone_ = true;
  }
  return Available() >= n;
}

void FrameSync::Advance(u32 n) {
  head_ += n;
  offset_ += n;
}

bool FrameSync::HeaderAt(u32 at, FrameHeader* header) {
  if (!Ensure(at + 4)) return false;
  return ParseFrameHeader(window_ + head_ + at, header);
}

bool FrameSync::Confirm(u32 at, const FrameHeader& header, u32* frameBytes, u32* freeBase) {
  *freeBase = 0;
  if (header.bitrateIndex == 0) {
    u32 base = freeBytes_;
    if (base == 0) base = FindFreeFormatBytes(at, header);
    if (base == 0) return false;
    *freeBase = base;
  }
  const u32 length = header.FrameBytes(*freeBase);
  *frameBytes = length;
  FrameHeader next;
  if (HeaderAt(at + length, &next)) return SameMpegStream(next, header);
  // No header there: only a frame that ends exactly with the data counts.
  return inputDone_ && Available() == at + length;
}

u32 FrameSync::FindConfirmed(const FrameHeader& header, u32 from, u32 limit) {
  for (u32 at = from; at < limit; ++at) {
    if (!Ensure(at + 4)) return 0;
    FrameHeader candidate;
    u32 length = 0;
    u32 freeBase = 0;
    if (HeaderAt(at, &candidate) && SameMpegStream(candidate, header) &&
        Confirm(at, candidate, &length, &freeBase)) {
      return at;
    }
  }
  return 0;
}

namespace {

// Free-format frames carry no length, so a chain of them is taken only when
// the fields that stay fixed in a stream agree too (the channel count, not
// the mode: encoders switch between stereo and joint stereo): what passes
// for a chain of headers in other data rarely repeats all of them. The frames
// after the second may change the flags (a stream may start or stop its
// CRC), so long as the chain goes on.
bool SameFreeFormatStream(const FrameHeader& a, const FrameHeader& b) {
  return SameMpegStream(a, b) && a.bitrateIndex == 0 && b.bitrateIndex == 0 &&
         a.channels == b.channels && a.crcPresent == b.crcPresent && a.copyright == b.copyright &&
         a.original == b.original && a.emphasis == b.emphasis;
}

}  // namespace

u32 FrameSync::FindFreeFormatBytes(u32 at, const FrameHeader& header) {
  const u32 ownPadding = header.PaddingBytes();
  // A frame holds at least its header and a few bytes of side information or
  // allocations.
  for (u32 distance = 8; distance <= kMaxFrameBytes; ++distance) {
    FrameHeader second;
    if (!Ensure(at + distance + 4)) return 0;
    if (!HeaderAt(at + distance, &second) || !SameFreeFormatStream(second, header)) continue;
    if (distance <= ownPadding) continue;
    const u32 base = distance - ownPadding;
    // The length holds for the frames that follow, as far as they go.
    u32 position = at + distance;
    FrameHeader current = second;
    bool holds = true;
    for (int i = 0; i < kFreeFormatChain && holds; ++i) {
      const u32 end = position + current.FrameBytes(base);
      FrameHeader next;
      if (HeaderAt(end, &next) && SameMpegStream(next, header) && next.bitrateIndex == 0 &&
          next.channels == header.channels) {
        position = end;
        current = next;
      } else {
        holds = inputDone_ && Available() == end;
        break;
      }
    }
    if (holds) return base;
  }
  return 0;
}

bool FrameSync::Next(SyncedFrame* frame) {
  FrameHeader header;
  if (synced_) {
    synced_ = false;
    u32 length = 0;
    if (HeaderAt(0, &header) && SameMpegStream(header, last_) &&
        (length = header.FrameBytes(freeBytes_)) > 0) {
      Ensure(length);
      frame->header = header;
      frame->bytes = window_ + head_;
      frame->frameBytes = length;
      frame->length = Available() < length ? Available() : length;
      frame->offset = offset_;
      frame->skippedBytes = 0;
      Advance(frame->length);
      synced_ = true;
      haveStream_ = true;
      last_ = header;
      return true;
    }
  }

  u64 skipped = 0;
  for (;;) {
    if (!Ensure(4)) {
      Advance(Available());
      return false;
    }
    u32 length = 0;
    u32 freeBase = 0;
    if (HeaderAt(0, &header) && Confirm(0, header, &length, &freeBase)) {
      if (haveStream_ && !SameMpegStream(header, last_)) {
        // What damage leaves can hold a chain of frames of another kind (data
        // that repeats with the frame length); the stream that was playing
        // going on nearby is the likelier truth.
        const u32 at = FindConfirmed(last_, 1, kResyncLookahead);
        if (at > 0) {
          Advance(at);
          skipped += at;
          continue;
        }
      }
      if (header.bitrateIndex == 0) freeBytes_ = freeBase;
      Ensure(length);
      frame->header = header;
      frame->bytes = window_ + head_;
      frame->frameBytes = length;
      frame->length = length;
      frame->offset = offset_;
      frame->skippedBytes = skipped;
      Advance(length);
      synced_ = true;
      haveStream_ = true;
      last_ = header;
      return true;
    }
    Advance(1);
    ++skipped;
  }
}

}  // namespace audio
