// The end of a reader handle's chain: keeps the blocks the chain delivers as
// interleaved floats until the host takes them.
#pragma once

#include <vector>

#include "core/PullSink.h"

namespace audio {

class MemorySink : public PullSink {
 public:
  MemorySink() : PullSink("Memory sink") {}

  ResultCode Write(float** channels, u32 frames) override;

  // Pulls blocks from the chain until `frames` frames are kept or the stream
  // ended; the first call starts the chain.
  [[nodiscard]] ResultCode Fill(u32 frames);
  // Frames kept and not yet taken.
  u32 Available() const;
  // The oldest `frames` kept frames (at most Available()), interleaved.
  const float* Peek() const { return samples_.data() + taken_; }
  void Take(u32 frames);

 private:
  u32 channels_ = 0;
  bool started_ = false;
  std::vector<float> samples_;
  size_t taken_ = 0;  // samples already handed out
};

}  // namespace audio
