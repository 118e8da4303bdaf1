/*
 * Allocates, frees, clears and copies planar float blocks, which are arrays of per-channel
 * pointers, and reverses the bytes of samples. FreeChannelBuffers must get the channel count the
 * block was allocated with. It nulls the pointer, so freeing a second time does nothing.
 */
#include "core/ChannelBuffers.h"

#include <cstring>
#include <new>

namespace audio {

ResultCode AllocChannelBuffers(float*** out, int channels, int frames) {
  *out = nullptr;
  // Negative counts are reported as kOutOfMemory.
  if (channels < 0 || frames < 0) return kOutOfMemory;
  // A zero count still allocates one element, so a successful call never leaves *out null.
  auto** buffers = new (std::nothrow) float*[channels > 0 ? channels : 1];
  if (buffers == nullptr) return kOutOfMemory;
  for (int c = 0; c < channels; ++c) {
    buffers[c] = new (std::nothrow) float[frames > 0 ? frames : 1];
    if (buffers[c] == nullptr) {
      // Frees the c channel arrays already made before giving up.
      for (int k = 0; k < c; ++k) delete[] buffers[k];
      delete[] buffers;
      return kOutOfMemory;
    }
  }
  *out = buffers;
  return kOk;
}

void FreeChannelBuffers(float*** buffers, int channels) {
  if (*buffers == nullptr) return;
  for (int c = 0; c < channels; ++c) delete[](*buffers)[c];
  delete[] * buffers;
  *buffers = nullptr;
}

// Nothing checks bounds here: offset + count must stay within the frames that were allocated.
void ClearChannelBuffers(float** buffers, u32 offset, int channels, u32 count) {
  for (int c = 0; c < channels; ++c) {
    float* samples = buffers[c] + offset;
    for (u32 i = 0; i < count; ++i) samples[i] = 0.0f;
  }
}

void CopyChannelBuffers(float** dst, u32 dstOffset, float** src, u32 srcOffset, u32 count,
                        int channels) {
  for (int c = 0; c < channels; ++c) {
    float* to = dst[c] + dstOffset;
    const float* from = src[c] + srcOffset;
    for (u32 i = 0; i < count; ++i) to[i] = from[i];
  }
}

void SwapSampleBytes(void* dst, const void* src, u32 count, int width) {
  if (width != 2 && width != 3 && width != 4 && width != 8) return;
  auto* to = static_cast<u8*>(dst);
  const auto* from = static_cast<const u8*>(src);
  u8 sample[8];
  for (u32 i = 0; i < count; ++i) {
    // Copies each sample out before writing it, so dst may equal src. For example, 01 02 03 at
    // width 3 becomes 03 02 01.
    std::memcpy(sample, from + static_cast<size_t>(i) * width, static_cast<size_t>(width));
    for (int b = 0; b < width; ++b) to[static_cast<size_t>(i) * width + b] = sample[width - 1 - b];
  }
}

}  // namespace audio
