#include <atomic>

#include "core/FileFormatDesc.h"
#include "core/Quantizer.h"

namespace audio {
namespace {

// Atomic because a host may start an MP3 conversion, which sets the mode,
// while another thread fills its request from it.
std::atomic<int> quantizerMode{kDefaultQuantizerMode};

}  // namespace

int GetQuantizerMode() {
  return quantizerMode.load(std::memory_order_relaxed);
}

int ResolveQuantizerMode(int requested) {
  return requested >= 0 ? requested : GetQuantizerMode();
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
