#include "api/MemorySink.h"

#include <new>

namespace audio {

ResultCode MemorySink::Write(float** channels, u32 frames) {
  if (channels_ == 0) return kInvalidSequence;
  // What was taken goes before the vector grows again.
  if (taken_ > 0 && taken_ >= samples_.size() / 2) {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
  }
  const size_t start = samples_.size();
  try {
    samples_.resize(start + size_t{frames} * channels_);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  float* out = samples_.data() + start;
  for (u32 frame = 0; frame < frames; ++frame) {
    for (u32 channel = 0; channel < channels_; ++channel) *out++ = channels[channel][frame];
  }
  writtenFrames += frames;
  return kOk;
}

ResultCode MemorySink::Fill(u32 frames) {
  Source* upstream = peer();
  if (upstream == nullptr) return kInvalidSequence;
  if (!started_) {
    channels_ = upstream->GetFormat().channels;
    started_ = true;
    const ResultCode result = upstream->Start();
    if (Failed(result)) return result;
  }
  while (!done && Available() < frames) {
    const ResultCode result = upstream->Process();
    if (Failed(result)) return result;
  }
  return kOk;
}

u32 MemorySink::Available() const {
  if (channels_ == 0) return 0;
  return static_cast<u32>((samples_.size() - taken_) / channels_);
}

void MemorySink::Take(u32 frames) {
  taken_ += size_t{frames} * channels_;
  if (taken_ == samples_.size()) {
    samples_.clear();
    taken_ = 0;
  }
}

}  // namespace audio
