/*
 * Turns the chain's planar blocks into interleaved floats for a host that pulls them. Read points
 * target_ at the host's buffer and calls Process until the buffer is full or the stream ended.
 * Write runs inside that Process: it fills the target first and keeps the rest in kept_, which
 * later calls get through Read, Peek and Take. Fill pulls into kept_ alone, for callers that
 * convert the samples themselves. Start learns the channel count from upstream once, and Write
 * refuses blocks until it has.
 */
#include "api/MemorySink.h"

#include <cstring>
#include <new>

namespace audio {

void MemorySink::Interleave(float* const* channels, u32 first, u32 frames, float* out) const {
  // The common layouts get loops the compiler vectorises.
  if (channels_ == 1) {
    // Mono is already interleaved.
    std::memcpy(out, channels[0] + first, sizeof(float) * frames);
  } else if (channels_ == 2) {
    const float* __restrict left = channels[0] + first;
    const float* __restrict right = channels[1] + first;
    float* __restrict to = out;
    for (size_t frame = 0; frame < frames; ++frame) {
      to[2 * frame] = left[frame];
      to[2 * frame + 1] = right[frame];
    }
  } else {
    for (u32 channel = 0; channel < channels_; ++channel) {
      const float* in = channels[channel] + first;
      float* to = out + channel;
      // Example with three channels: frame 2 of channel 1 goes to out[2 * 3 + 1], which is out[7].
      for (u32 frame = 0; frame < frames; ++frame) to[size_t{frame} * channels_] = in[frame];
    }
  }
}

ResultCode MemorySink::Write(float** channels, u32 frames) {
  // Before Start the layout is unknown, so blocks are refused.
  if (channels_ == 0) return kInvalidSequence;
  u32 direct = 0;
  // targetLeft_ is nonzero only during Read; at any other time every frame goes to kept_.
  if (targetLeft_ > 0) {
    direct = frames < targetLeft_ ? frames : targetLeft_;
    Interleave(channels, 0, direct, target_);
    target_ += size_t{direct} * channels_;
    targetLeft_ -= direct;
  }
  if (direct < frames) {
    const size_t count = size_t{frames - direct} * channels_;
    // Example: with kept_ of 8192 floats, begin_ 6000 and end_ 8000, adding 4000 floats moves the
    // 2000 unread ones to the front, and the vector need not grow.
    if (end_ + count > kept_.size()) {
      // What was taken goes before the vector grows.
      if (begin_ > 0) {
        std::memmove(kept_.data(), kept_.data() + begin_, sizeof(float) * (end_ - begin_));
        end_ -= begin_;
        begin_ = 0;
      }
      // Grows only when moving the unread samples to the front did not free enough room.
      if (end_ + count > kept_.size()) {
        try {
          kept_.resize(end_ + count);
        } catch (const std::bad_alloc&) {
          return kOutOfMemory;
        }
      }
    }
    Interleave(channels, direct, frames - direct, kept_.data() + end_);
    end_ += count;
  }
  writtenFrames += frames;
  return kOk;
}

ResultCode MemorySink::Start() {
  Source* upstream = peer();
  if (upstream == nullptr) return kInvalidSequence;
  // Starts upstream only once; later calls only check the peer.
  if (!started_) {
    // started_ is set before upstream's Start, so a failed start is not tried again on a later
    // call.
    channels_ = upstream->GetFormat().channels;
    started_ = true;
    const ResultCode result = upstream->Start();
    if (Failed(result)) return result;
  }
  return kOk;
}

ResultCode MemorySink::Read(float* out, u32 frames, u32* got) {
  *got = 0;
  ResultCode result = Start();
  if (Failed(result)) return result;
  // Kept frames go out first, so the order stays the same across calls.
  const u32 kept = Available() < frames ? Available() : frames;
  if (kept > 0) {
    std::memcpy(out, Peek(), sizeof(float) * kept * channels_);
    Take(kept);
  }
  target_ = out + size_t{kept} * channels_;
  targetLeft_ = frames - kept;
  // Each Process may call Write, which lowers targetLeft_; a block bigger than what is left spills
  // into kept_.
  while (!done && targetLeft_ > 0) {
    result = peer()->Process();
    if (Failed(result)) break;
  }
  *got = frames - targetLeft_;
  // Cleared so that Writes made during a later Fill go only to kept_.
  target_ = nullptr;
  targetLeft_ = 0;
  return Failed(result) ? result : kOk;
}

ResultCode MemorySink::Fill(u32 frames) {
  ResultCode result = Start();
  if (Failed(result)) return result;
  while (!done && Available() < frames) {
    result = peer()->Process();
    if (Failed(result)) return result;
  }
  return kOk;
}

u32 MemorySink::Available() const {
  if (channels_ == 0) return 0;
  return static_cast<u32>((end_ - begin_) / channels_);
}

void MemorySink::Take(u32 frames) {
  begin_ += size_t{frames} * channels_;
  // When nothing is left, both indices go back to zero and the next block starts at the vector's
  // front.
  if (begin_ >= end_) begin_ = end_ = 0;
}

}  // namespace audio
