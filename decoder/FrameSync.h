// Finds the frames of an MPEG audio stream: a frame is taken as the start of
// the stream, or as the place to go on after damage, only when the next
// header follows where its length says.
#pragma once

#include "core/Types.h"
#include "decoder/BitStreamInput.h"
#include "decoder/FrameHeader.h"

namespace audio {

struct SyncedFrame {
  FrameHeader header;
  const u8* bytes = nullptr;  // from the first header byte; valid until the next Next()
  u32 length = 0;             // bytes held: less than frameBytes when the data ends inside it
  u32 frameBytes = 0;         // the frame's length, padding included
  u64 offset = 0;             // stream offset of the first header byte
  // Bytes between the end of the previous frame and this one: junk, or the
  // frames that damage destroyed.
  u64 skippedBytes = 0;
};

class FrameSync {
 public:
  // The longest frame looked for. Frames with a bit-rate index are at most
  // 2881 bytes long; a free-format frame may be longer, up to this.
  static constexpr u32 kMaxFrameBytes = 6144;

  // `input` stays owned by the caller and must outlive this object.
  explicit FrameSync(BitStreamInput* input);
  FrameSync(const FrameSync&) = delete;
  FrameSync& operator=(const FrameSync&) = delete;

  // Rewinds the input and forgets the stream.
  void Reset();

  // The next frame: the one that follows the previous frame when its header
  // is there (same version, layer and sample rate), else the next confirmed
  // one. False at the end of the data.
  bool Next(SyncedFrame* frame);

  // Length of a free-format frame without padding, once the stream showed it
  // (0 before, and for streams with a bit-rate index).
  u32 freeFormatBytes() const { return freeBytes_; }

 private:
  // Bytes ahead of the stream position that are looked at: a free-format
  // frame and the frames that confirm its length.
  static constexpr u32 kWindowBytes = 8 * kMaxFrameBytes;
  // Frames after the second whose headers must follow at the learnt length
  // (or the data end) before a free-format stream is taken. A length found by
  // searching every distance needs a long chain: periodic data (quiet PCM
  // whose period is a plausible frame length) repeats a few headers easily.
  static constexpr int kFreeFormatChain = 5;
  // How far past a confirmed frame of another kind a resynchronisation looks
  // for a frame of the stream that was playing.
  static constexpr u32 kResyncLookahead = 2 * kMaxFrameBytes;

  // Makes `n` bytes from the stream position available; false when the data
  // ends before (what there is stays available).
  bool Ensure(u32 n);
  u32 Available() const { return tail_ - head_; }
  void Advance(u32 n);
  // The header at `at` bytes ahead, when its bytes are there and it is valid.
  bool HeaderAt(u32 at, FrameHeader* header);
  // True when a frame with `header` at `at` is followed by the header of the
  // same stream, or ends exactly at the end of the data. Gives the frame's
  // length and, for free format, the unpadded length it was confirmed with.
  bool Confirm(u32 at, const FrameHeader& header, u32* frameBytes, u32* freeBase);
  // The offset in [from, limit) of the first confirmed frame of the stream
  // of `header`; 0 when there is none.
  u32 FindConfirmed(const FrameHeader& header, u32 from, u32 limit);
  // The unpadded length of free-format frames starting with `header` at
  // `at`: the distance to the next header of the same stream, when the
  // headers of the frames after it follow at that length too. 0 when there
  // is none.
  u32 FindFreeFormatBytes(u32 at, const FrameHeader& header);

  BitStreamInput* input_;
  u8 window_[kWindowBytes];
  u32 head_ = 0;
  u32 tail_ = 0;
  bool inputDone_ = false;
  u64 offset_ = 0;  // stream offset of window_[head_]
  bool synced_ = false;
  bool haveStream_ = false;  // last_ holds the header of a frame delivered
  FrameHeader last_;
  u32 freeBytes_ = 0;
};

// True when two headers belong to one stream: same version, layer and sample
// rate, and both free format or neither.
bool SameMpegStream(const FrameHeader& a, const FrameHeader& b);

}  // namespace audio
