#include <atomic>

#include "core/Quantizer.h"

namespace audio {
namespace {

// Atomic because a host may start an MP3 conversion, which sets the mode,
// while another thread's writer is reading it.
std::atomic<int> quantizerMode{1};
// A conversion's own mode on its thread; negative: none.
thread_local int threadQuantizerMode = -1;

}  // namespace

int GetQuantizerMode() {
  if (threadQuantizerMode >= 0) return threadQuantizerMode;
  return quantizerMode.load(std::memory_order_relaxed);
}

ScopedThreadQuantizerMode::ScopedThreadQuantizerMode(int mode) : previous_(threadQuantizerMode) {
  if (mode >= 0) threadQuantizerMode = mode;
}

ScopedThreadQuantizerMode::~ScopedThreadQuantizerMode() {
  threadQuantizerMode = previous_;
}

void SetQuantizerMode(int mode) {
  quantizerMode.store(mode, std::memory_order_relaxed);
}

const char* QuantizerModeName(int mode) {
  switch (mode) {
    case 0:
      return "rounding";
    case 2:
      return "noise shaping";
    case 3:
      return "shaped dither, 64 taps";
    case 4:
      return "shaped dither, 128 taps";
    case 5:
      return "shaped dither, 256 taps";
    case 6:
      return "truncation";
    case 7:
      return "error feedback";
    default:
      return "dither";
  }
}

}  // namespace audio
