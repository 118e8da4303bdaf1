// The end of a reader handle's chain: hands the blocks the chain delivers to
// the host as interleaved floats, written straight into the host's buffer
// while one is offered, and keeps the rest until the host takes it.
#pragma once

#include <cstddef>
#include <vector>

#include "core/PullSink.h"

namespace audio {

class MemorySink : public PullSink {
 public:
  MemorySink() : PullSink("Memory sink") {}

  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;

  // Fills `out` with up to `frames` interleaved frames: the kept ones first,
  // then those the chain delivers, pulled until `out` is full or the stream
  // ended; what the last block brings beyond is kept. Sets `got` to the
  // frames written. The first call starts the chain.
  [[nodiscard]] ResultCode Read(float* out, u32 frames, u32* got);

  // Pulls blocks from the chain until `frames` frames are kept or the stream
  // ended; the first call starts the chain.
  [[nodiscard]] ResultCode Fill(u32 frames);
  // Frames kept and not yet taken.
  u32 Available() const;
  // The oldest `frames` kept frames (at most Available()), interleaved.
  const float* Peek() const { return kept_.data() + begin_; }
  void Take(u32 frames);

 private:
  [[nodiscard]] ResultCode Start();
  // Frames [first, first + frames) of the block, interleaved into `out`.
  void Interleave(float* const* channels, u32 first, u32 frames, float* out) const;

  u32 channels_ = 0;
  bool started_ = false;
  // The host's buffer being filled by Read, and the frames it still takes.
  float* target_ = nullptr;
  u32 targetLeft_ = 0;
  // Kept samples are kept_[begin_, end_); the vector only grows, so that
  // its elements are set to zero once, not with every block.
  std::vector<float> kept_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace audio
