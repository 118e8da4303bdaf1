/*
 * Carries blocks the host pushes into a chain that pulls, through a one-slot handoff guarded by
 * mutex_ and changed_. The host's thread calls Hand, which posts pointers to its buffer and then
 * blocks. The writer's thread waits in Process for that slot, turns the block into planar floats
 * in pieces of blockFrames, writes them down the chain, then clears pending_ and wakes the host
 * with the result. End marks the stream's end or its cancellation for Process, and Stopped
 * releases a waiting Hand once the writer's Run is over.
 */
#include "api/HostSource.h"

#include <new>

namespace audio {
namespace {

constexpr u32 kBlockFrames = 4096;

}  // namespace

HostSource::HostSource(u32 sourceChannels, u32 sourceRate) : TaggedSource("Host source") {
  channels = sourceChannels;
  rate = sourceRate;
  // The length is never known here; the host ends the stream with End.
  frames = kUnknownLength;
  blockFrames = kBlockFrames;
}

HostSource::~HostSource() = default;

ResultCode HostSource::WriteBlock(const float* floats, const short* shorts, u32 count) {
  // Allocated on the first block: one area split into a row of blockFrames floats per channel.
  if (!planar_) {
    planar_.reset(new (std::nothrow) float[size_t{blockFrames} * channels]);
    channelPointers_.reset(new (std::nothrow) float*[channels]);
    if (!planar_ || !channelPointers_) return kOutOfMemory;
    for (u32 c = 0; c < channels; ++c)
      channelPointers_[c] = planar_.get() + size_t{c} * blockFrames;
  }
  Sink* down = peer();
  if (down == nullptr) return kInvalidSequence;
  // Example: a count of 10000 goes down as pieces of 4096, 4096 and 1808 frames.
  for (u32 start = 0; start < count; start += blockFrames) {
    const u32 n = count - start < blockFrames ? count - start : blockFrames;
    const size_t offset = size_t{start} * channels;
    for (u32 c = 0; c < channels; ++c) {
      float* out = channelPointers_[c];
      for (u32 f = 0; f < n; ++f) {
        // Host samples are interleaved, so frame f of channel c sits at (start + f) * channels +
        // c.
        const size_t at = offset + size_t{f} * channels + c;
        // The library's integer mapping: x = (s + 0.5) / 32767.5.
        out[f] =
            floats != nullptr ? floats[at] : (static_cast<float>(shorts[at]) + 0.5f) / 32767.5f;
      }
    }
    const ResultCode result = down->Write(channelPointers_.get(), n);
    if (Failed(result)) return result;
    position += n;
  }
  return kOk;
}

ResultCode HostSource::Process() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Wakes for a posted block or for End; a pending block is still written after a plain End.
  changed_.wait(lock, [this] { return pending_ || ending_; });
  // A cancel wins over a pending block, which then stays pending until Stopped releases the host.
  if (cancelled_) return kCancelled;
  // No block and the stream is ending, so the end goes down the chain.
  if (!pending_) {
    lock.unlock();
    return peer() != nullptr ? peer()->EndOfStream() : kInvalidSequence;
  }
  const float* floats = floats_;
  const short* shorts = shorts_;
  const u32 count = frames_;
  lock.unlock();
  // The host's call waits meanwhile: its buffer stays valid and untouched.
  const ResultCode result = WriteBlock(floats, shorts, count);
  // pending_ and blockResult_ are set under the lock, so the woken Hand reads the result of this
  // very block.
  lock.lock();
  pending_ = false;
  blockResult_ = result;
  changed_.notify_all();
  return result;
}

ResultCode HostSource::Hand(const float* floats, const short* shorts, u32 count) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Once the writer's thread is gone nothing would take the block, so the host gets the run's
  // failure or kInvalidSequence.
  if (stopped_) return Failed(runResult_) ? runResult_ : kInvalidSequence;
  floats_ = floats;
  shorts_ = shorts;
  frames_ = count;
  pending_ = true;
  changed_.notify_all();
  // Wakes when Process has taken the block or when the writer stopped.
  changed_.wait(lock, [this] { return !pending_ || stopped_; });
  if (pending_) {
    // The writer stopped before it took the block.
    pending_ = false;
    return Failed(runResult_) ? runResult_ : kInvalidSequence;
  }
  return blockResult_;
}

void HostSource::End(bool cancel) {
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = true;
  cancelled_ = cancel;
  changed_.notify_all();
}

void HostSource::Stopped(ResultCode result) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  runResult_ = result;
  changed_.notify_all();
}

}  // namespace audio
