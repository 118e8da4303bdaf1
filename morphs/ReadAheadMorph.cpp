#include "morphs/ReadAheadMorph.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/ThreadEntry.h"

namespace audio {
namespace {

constexpr const char* kName = "Read-ahead morph";

std::atomic<bool> readAheadEnabled{true};

}  // namespace

bool ReadAheadEnabled() {
  return readAheadEnabled.load(std::memory_order_relaxed);
}

void EnableReadAhead(bool on) {
  readAheadEnabled.store(on, std::memory_order_relaxed);
}

ReadAheadMorph::ReadAheadMorph() : Morph(kName) {}

size_t ReadAheadMorph::BlocksAhead(u32 channels, u32 frames) {
  // Divided step by step, which cannot overflow and gives the same quotient.
  const size_t blocks =
      kBytesAhead / sizeof(float) / std::max<u32>(channels, 1) / std::max<u32>(frames, 1);
  return std::clamp(blocks, kMinBlocksAhead, kMaxBlocksAhead);
}

ReadAheadMorph::~ReadAheadMorph() {
  StopWorker();
}

AUDIO_THREAD_ENTRY void ReadAheadMorph::RunWorker(ReadAheadMorph* self) {
  self->Work();
}

StreamFormat ReadAheadMorph::GetFormat() {
  std::lock_guard<std::mutex> guard(upstreamLock_);
  return Morph::GetFormat();
}

const char* ReadAheadMorph::GetTag(int index) {
  std::lock_guard<std::mutex> guard(upstreamLock_);
  return Morph::GetTag(index);
}

u32 ReadAheadMorph::GetChannelMask() {
  std::lock_guard<std::mutex> guard(upstreamLock_);
  return Morph::GetChannelMask();
}

u32 ReadAheadMorph::Seek(u32 frame) {
  std::lock_guard<std::mutex> guard(upstreamLock_);
  {
    // What was read ahead belongs to the old position.
    std::lock_guard<std::mutex> queue(lock_);
    while (!ready_.empty()) {
      spare_.push_back(std::move(ready_.front()));
      ready_.pop_front();
    }
  }
  changed_.notify_all();
  return Morph::Seek(frame);
}

ResultCode ReadAheadMorph::Start() {
  StopWorker();
  Source* up = upstream();
  if (up == nullptr) return kInvalidSequence;
  const StreamFormat input = up->GetFormat();
  if (input.channels > 0x7FFFFFFF) return kOutOfMemory;
  channels_ = static_cast<int>(input.channels);
  blockFrames_ = std::max<u32>(input.blockFrames, 1);
  blocksAhead_ = BlocksAhead(input.channels, blockFrames_);
  {
    std::lock_guard<std::mutex> queue(lock_);
    while (!ready_.empty()) {
      spare_.push_back(std::move(ready_.front()));
      ready_.pop_front();
    }
    ended_ = false;
    finished_ = false;
    stopping_ = false;
    failure_ = kOk;
  }
  const ResultCode result = up->Start();
  if (Failed(result)) return result;
  threaded_ = true;
  try {
    worker_ = std::thread(&ReadAheadMorph::RunWorker, this);
  } catch (const std::system_error&) {
    // Without a thread the stage simply passes everything through.
    threaded_ = false;
  }
  workerStarted_ = threaded_;
  return result;
}

void ReadAheadMorph::Work() {
  for (;;) {
    {
      std::unique_lock<std::mutex> queue(lock_);
      if (ready_.size() >= blocksAhead_) {
        // Resumes once half the queue is free: the threads then trade blocks
        // in batches instead of waking each other for every one.
        workerWaiting_ = true;
        changed_.wait(queue, [this] { return stopping_ || ready_.size() <= blocksAhead_ / 2; });
        workerWaiting_ = false;
      }
      if (stopping_) break;
    }
    ResultCode result;
    {
      std::lock_guard<std::mutex> guard(upstreamLock_);
      result = Morph::Process();
    }
    std::lock_guard<std::mutex> queue(lock_);
    if (Failed(result) && Succeeded(failure_)) failure_ = result;
    if (Failed(result) || ended_) break;
  }
  {
    std::lock_guard<std::mutex> queue(lock_);
    finished_ = true;
  }
  changed_.notify_all();
}

void ReadAheadMorph::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> queue(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

ResultCode ReadAheadMorph::Write(float** channels, u32 frames) {
  if (!threaded_) return Morph::Write(channels, frames);
  // Never waits: the worker only enters the upstream when there is room, and
  // a caller's query may be waiting for it to come out.
  for (u32 done = 0; done < frames;) {
    const u32 count = std::min(frames - done, blockFrames_);
    std::unique_ptr<Block> block;
    {
      std::lock_guard<std::mutex> queue(lock_);
      if (stopping_) return kCancelled;
      if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!block) {
      block.reset(new (std::nothrow) Block);
      if (!block || Failed(block->data.Allocate(channels_, static_cast<int>(blockFrames_)))) {
        return kOutOfMemory;
      }
    }
    CopyChannelBuffers(block->data.get(), 0, channels, done, count, channels_);
    block->frames = count;
    bool wake = false;
    {
      std::lock_guard<std::mutex> queue(lock_);
      ready_.push_back(std::move(block));
      wake = callerWaiting_ && ready_.size() >= CallerBatch();
    }
    if (wake) changed_.notify_all();
    done += count;
  }
  return kOk;
}

ResultCode ReadAheadMorph::EndOfStream() {
  if (!threaded_) return Morph::EndOfStream();
  {
    std::lock_guard<std::mutex> queue(lock_);
    ended_ = true;
  }
  changed_.notify_all();
  return kOk;
}

ResultCode ReadAheadMorph::Process() {
  if (!threaded_) return Morph::Process();
  Sink* down = downstream();
  if (down == nullptr) return kInvalidSequence;
  std::unique_ptr<Block> block;
  bool ended = false;
  bool wakeWorker = false;
  ResultCode failure = kOk;
  {
    std::unique_lock<std::mutex> queue(lock_);
    if (ready_.empty() && !ended_ && !finished_) {
      // Waits for a batch of blocks, or the end, rather than for the next one.
      callerWaiting_ = true;
      changed_.wait(queue,
                    [this] { return ready_.size() >= CallerBatch() || ended_ || finished_; });
      callerWaiting_ = false;
    }
    if (!ready_.empty()) {
      block = std::move(ready_.front());
      ready_.pop_front();
      wakeWorker = workerWaiting_ && ready_.size() <= blocksAhead_ / 2;
    } else if (ended_) {
      ended = true;
    } else {
      failure = Failed(failure_) ? failure_ : kInvalidSequence;
    }
  }
  if (wakeWorker) changed_.notify_all();
  if (block) {
    const ResultCode result = down->Write(block->data.get(), block->frames);
    {
      std::lock_guard<std::mutex> queue(lock_);
      spare_.push_back(std::move(block));
    }
    if (Failed(result)) StopWorker();
    return result;
  }
  // The upstream is left alone before anything downstream may query it.
  StopWorker();
  threaded_ = false;
  if (!ended) return failure;
  // An upstream may end the stream and still fail the same call; the caller
  // sees both, as without the worker.
  const ResultCode result = down->EndOfStream();
  std::lock_guard<std::mutex> queue(lock_);
  return Failed(failure_) ? failure_ : result;
}

}  // namespace audio
