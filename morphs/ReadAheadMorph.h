// Runs the stages upstream of it (typically a decoder) on a worker thread, a
// few blocks ahead of the stages downstream, which stay on the caller's
// thread. Blocks are handed on unchanged and in order, so the output is the
// same bit for bit as without it; it only lets two cores share the work.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/BoundedQueue.h"
#include "core/ChannelBuffers.h"
#include "core/Morph.h"
#include "platform/Thread.h"

namespace audio {

class ReadAheadMorph : public Morph {
 public:
  // How far the worker may run ahead before it waits for the caller: about
  // a mebibyte of samples, so that a downstream hiccup (a write that waits
  // for the disk) does not stall the upstream, yet a file with many
  // channels takes little memory; never fewer than two blocks.
  static constexpr size_t kBytesAhead = size_t{1} << 20;
  static constexpr size_t kMinBlocksAhead = 2;
  static constexpr size_t kMaxBlocksAhead = 32;
  // Blocks of `frames` frames of `channels` channels the worker may have
  // ready before it waits.
  static size_t BlocksAhead(u32 channels, u32 frames);

  ReadAheadMorph();
  // Stops the worker and waits for it.
  ~ReadAheadMorph() override;

  // Source face, on the caller's thread. The queries wait while the worker
  // is inside the upstream, so the upstream never runs on two threads.
  StreamFormat GetFormat() override;
  [[nodiscard]] ResultCode Start() override;
  [[nodiscard]] ResultCode Process() override;
  const char* GetTag(int index) override;
  u32 Seek(u32 frame) override;
  u32 GetChannelMask() override;

  // Sink face, on the worker's thread once started.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;
  [[nodiscard]] ResultCode EndOfStream() override;

  // False when the last Start ran without a worker (no thread could be made).
  bool threaded() const { return workerStarted_; }

 private:
  struct Block {
    ChannelBuffers data;
    u32 frames = 0;
  };

  void Work();
  void StopWorker();
  // Blocks are used again rather than made anew for every step.
  std::unique_ptr<Block> TakeSpare();
  void Recycle(std::unique_ptr<Block> block);

  // Set before the worker starts and cleared after it stopped.
  bool threaded_ = false;
  bool workerStarted_ = false;
  int channels_ = 0;
  u32 blockFrames_ = 0;
  size_t blocksAhead_ = kMinBlocksAhead;

  // Held by the worker while it is inside the upstream.
  std::mutex upstreamLock_;

  // The blocks ready for the caller, the upstream's end and failure after them.
  BoundedQueue<std::unique_ptr<Block>> ready_;
  std::mutex spareLock_;
  std::vector<std::unique_ptr<Block>> spare_;

  platform::Thread worker_;
};

}  // namespace audio
