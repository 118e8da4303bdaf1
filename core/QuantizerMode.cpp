#include <atomic>

#include "core/Quantizer.h"

namespace audio {
namespace {

// Atomic because a host may start an MP3 conversion, which sets the mode,
// while another thread's writer is reading it.
std::atomic<int> quantizerMode{1};

}  // namespace

int GetQuantizerMode() {
  return quantizerMode.load(std::memory_order_relaxed);
}

void SetQuantizerMode(int mode) {
  quantizerMode.store(mode, std::memory_order_relaxed);
}

}  // namespace audio
