// Planar float blocks: one array of samples per channel.
#pragma once

#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

// Largest buffer a stage allocates for one block, so that sizes taken from a
// file header cannot ask for unbounded memory.
constexpr u64 kMaxBlockBytes = 256u * 1024u * 1024u;

// Allocates `channels` arrays of `frames` floats (contents undefined). On
// failure nothing stays allocated, *out is null and kOutOfMemory is returned.
[[nodiscard]] ResultCode AllocChannelBuffers(float*** out, int channels, int frames);
void FreeChannelBuffers(float*** buffers, int channels);
void ClearChannelBuffers(float** buffers, u32 offset, int channels, u32 count);
// Copies in ascending index order, so a range may move to lower indices
// within the same array.
void CopyChannelBuffers(float** dst, u32 dstOffset, float** src, u32 srcOffset, u32 count,
                        int channels);
// Reverses the bytes of each of `count` samples of `width` bytes (2, 3, 4 or
// 8; other widths write nothing). `dst` may equal `src`.
void SwapSampleBytes(void* dst, const void* src, u32 count, int width);

// Owns a planar block and frees it when it goes out of scope.
class ChannelBuffers {
 public:
  ChannelBuffers() = default;
  ~ChannelBuffers() { Free(); }
  ChannelBuffers(const ChannelBuffers&) = delete;
  ChannelBuffers& operator=(const ChannelBuffers&) = delete;

  [[nodiscard]] ResultCode Allocate(int channels, int frames) {
    Free();
    ResultCode result = AllocChannelBuffers(&buffers_, channels, frames);
    if (Succeeded(result)) channels_ = channels;
    return result;
  }
  void Free() {
    FreeChannelBuffers(&buffers_, channels_);
    channels_ = 0;
  }
  float** get() const { return buffers_; }
  float* operator[](int channel) const { return buffers_[channel]; }
  int channels() const { return channels_; }

 private:
  float** buffers_ = nullptr;
  int channels_ = 0;
};

}  // namespace audio
