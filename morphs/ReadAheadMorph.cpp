#include "morphs/ReadAheadMorph.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace audio {
namespace {

constexpr const char* kName = "Read-ahead morph";

}  // namespace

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
  // What was read ahead belongs to the old position.
  ready_.Drain([this](std::unique_ptr<Block> block) { Recycle(std::move(block)); });
  return Morph::Seek(frame);
}

std::unique_ptr<ReadAheadMorph::Block> ReadAheadMorph::TakeSpare() {
  std::lock_guard<std::mutex> guard(spareLock_);
  if (spare_.empty()) return nullptr;
  std::unique_ptr<Block> block = std::move(spare_.back());
  spare_.pop_back();
  return block;
}

void ReadAheadMorph::Recycle(std::unique_ptr<Block> block) {
  std::lock_guard<std::mutex> guard(spareLock_);
  spare_.push_back(std::move(block));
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
  ready_.Drain([this](std::unique_ptr<Block> block) { Recycle(std::move(block)); });
  ready_.Reset(blocksAhead_);
  const ResultCode result = up->Start();
  if (Failed(result)) return result;
  // Set first: the worker's first Write may come before StartThread returns.
  threaded_ = true;
  worker_ = platform::StartThread([this] { Work(); });
  workerStarted_ = worker_.joinable();
  // Without a thread the stage simply passes everything through.
  if (!workerStarted_) threaded_ = false;
  return result;
}

void ReadAheadMorph::Work() {
  ResultCode failure = kOk;
  while (ready_.WaitForRoom()) {
    ResultCode result;
    {
      std::lock_guard<std::mutex> guard(upstreamLock_);
      result = Morph::Process();
    }
    if (Failed(result)) {
      failure = result;
      break;
    }
    if (ready_.ended()) break;
  }
  ready_.Close(failure);
}

void ReadAheadMorph::StopWorker() {
  if (!worker_.joinable()) return;
  ready_.Stop();
  worker_.Join();
}

ResultCode ReadAheadMorph::Write(float** channels, u32 frames) {
  if (!threaded_) return Morph::Write(channels, frames);
  // Never waits: the worker only enters the upstream when there is room, and
  // a caller's query may be waiting for it to come out.
  for (u32 done = 0; done < frames;) {
    const u32 count = std::min(frames - done, blockFrames_);
    if (ready_.stopped()) return kCancelled;
    std::unique_ptr<Block> block = TakeSpare();
    if (!block) {
      block.reset(new (std::nothrow) Block);
      if (!block || Failed(block->data.Allocate(channels_, static_cast<int>(blockFrames_)))) {
        return kOutOfMemory;
      }
    }
    CopyChannelBuffers(block->data.get(), 0, channels, done, count, channels_);
    block->frames = count;
    if (!ready_.Push(std::move(block))) return kCancelled;
    done += count;
  }
  return kOk;
}

ResultCode ReadAheadMorph::EndOfStream() {
  if (!threaded_) return Morph::EndOfStream();
  ready_.EndOfStream();
  return kOk;
}

ResultCode ReadAheadMorph::Process() {
  if (!threaded_) return Morph::Process();
  Sink* down = downstream();
  if (down == nullptr) return kInvalidSequence;
  std::unique_ptr<Block> block;
  if (ready_.Pop(&block)) {
    const ResultCode result = down->Write(block->data.get(), block->frames);
    Recycle(std::move(block));
    if (Failed(result)) StopWorker();
    return result;
  }
  // The upstream is left alone before anything downstream may query it.
  StopWorker();
  threaded_ = false;
  const ResultCode failure = ready_.failure();
  if (!ready_.ended()) return Failed(failure) ? failure : kInvalidSequence;
  // An upstream may end the stream and still fail the same call; the caller
  // sees both, as without the worker.
  const ResultCode result = down->EndOfStream();
  return Failed(failure) ? failure : result;
}

}  // namespace audio
