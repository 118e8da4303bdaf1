// Float-to-integer conversion for the writers: rounding, dither, noise
// shaping. Quantizers with memory keep one state per channel.
#pragma once

#include <memory>

#include "core/Types.h"

namespace audio {

class Quantizer {
 public:
  virtual ~Quantizer() = default;
  // Puts the state back to its initial values.
  virtual void Reset() = 0;
  // The integer for sample `x` of `channel` at `bits` bits, limited to
  // -2^(bits-1) ... 2^(bits-1) - 1.
  virtual i32 Quantize(int channel, float x, int bits) = 0;
  // Quantizes frames [first, first + frames) of `channels` planar channels
  // into `out`, interleaved, with the same results as calling Quantize for
  // each sample in that order. Kinds that can do it faster override it.
  virtual void QuantizeFrames(const float* const* input, u32 first, u32 frames, int channels,
                              int bits, i32* out);
};

// Quantizes `frames` frames of planar `input` in interleaved order and hands
// the results to storeBlock(index, values, count), a chunk of frames per
// quantizer call, index counting the samples from 0.
template <typename StoreBlock>
void QuantizeInterleavedBlocks(Quantizer* q, const float* const* input, u32 frames, int channels,
                               int bits, StoreBlock storeBlock) {
  constexpr u32 kChunkSamples = 1024;
  if (channels < 1) return;
  if (static_cast<u32>(channels) > kChunkSamples) {
    u32 index = 0;
    for (u32 f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        const i32 value = q->Quantize(c, input[c][f], bits);
        storeBlock(index++, &value, 1u);
      }
    }
    return;
  }
  i32 chunk[kChunkSamples];
  const u32 chunkFrames = kChunkSamples / static_cast<u32>(channels);
  u32 done = 0;
  for (u32 f = 0; f < frames; f += chunkFrames) {
    const u32 count = frames - f < chunkFrames ? frames - f : chunkFrames;
    q->QuantizeFrames(input, f, count, channels, bits, chunk);
    const u32 samples = count * static_cast<u32>(channels);
    storeBlock(done, static_cast<const i32*>(chunk), samples);
    done += samples;
  }
}

// The same, handing each result to store(index, value). (An index rather
// than a moving output pointer: stores through a byte pointer could alias
// the pointer itself, which would keep the compiler from holding it in a
// register.)
template <typename Store>
void QuantizeInterleaved(Quantizer* q, const float* const* input, u32 frames, int channels,
                         int bits, Store store) {
  QuantizeInterleavedBlocks(q, input, frames, channels, bits,
                            [&store](u32 index, const i32* values, u32 count) {
                              for (u32 i = 0; i < count; ++i) store(index + i, values[i]);
                            });
}

// Creates the kind selected by `mode` (0 rounding, 1 dither, 2 noise shaping,
// 3-5 shaped dither with 64/128/256 taps, 6 truncating, 7 error feedback;
// any other value dither) for `channels` channels (at least one) at `rate`.
// Null when memory runs out.
std::unique_ptr<Quantizer> MakeQuantizer(int mode, u32 channels, u32 rate);

// The library's current mode, initially kDefaultQuantizerMode (1): what a
// request that names no mode of its own gets (AudioOptions.quantizer -1, the
// fixed exports, audioconv without --quantizer). The fixed MP3 export sets it
// to 0 for good. Only the code that fills a request reads it; a writer uses
// the mode it was given.
int GetQuantizerMode();
void SetQuantizerMode(int mode);
// `requested` when it is a mode (0 or more), else the library's current one.
int ResolveQuantizerMode(int requested);

// What the kind of `mode` is called, "dither" for a value without a kind.
const char* QuantizerModeName(int mode);

}  // namespace audio
