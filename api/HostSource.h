// The head of a writer handle's chain: a source fed from the host's buffers.
// The chain pulls, the host pushes: the writer runs on a thread of its own,
// and each Process hands it the block the host is writing, while the host's
// call waits for the block to be taken. Only one of the two threads works
// at a time.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/TaggedSource.h"

namespace audio {

class HostSource : public TaggedSource {
 public:
  HostSource(u32 channels, u32 rate);
  ~HostSource() override;

  [[nodiscard]] ResultCode Start() override { return kOk; }
  // Waits for the host's next block and writes it on, in pieces of at most
  // blockFrames; at the end of the stream sends EndOfStream.
  [[nodiscard]] ResultCode Process() override;
  // 16 when the first samples the host wrote were 16-bit integers, so that a
  // 16-bit writer stores them as they are.
  int ExactIntegerBits() override { return shortsFirst_ ? 16 : 0; }

  // Set once, before the writer's thread starts.
  void SetShortsFirst(bool shorts) { shortsFirst_ = shorts; }

  // The host's side: hands a block over and waits until the writer took it
  // (kOk) or stopped (the writer's failure, or kInvalidSequence when it ended
  // on its own). Exactly one of the two pointers is set.
  [[nodiscard]] ResultCode Hand(const float* floats, const short* shorts, u32 frames);
  // Ends the stream (`cancel` false) or stops it with kCancelled.
  void End(bool cancel);
  // The writer's thread tells that its Run returned, with its result.
  void Stopped(ResultCode result);

 private:
  [[nodiscard]] ResultCode WriteBlock(const float* floats, const short* shorts, u32 frames);

  std::mutex mutex_;
  std::condition_variable changed_;
  const float* floats_ = nullptr;
  const short* shorts_ = nullptr;
  u32 frames_ = 0;
  bool pending_ = false;
  bool ending_ = false;
  bool cancelled_ = false;
  bool stopped_ = false;
  ResultCode blockResult_ = kOk;
  ResultCode runResult_ = kOk;
  bool shortsFirst_ = false;
  std::unique_ptr<float[]> planar_;
  std::unique_ptr<float*[]> channelPointers_;
};

}  // namespace audio
