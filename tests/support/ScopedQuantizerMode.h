// Sets the process-wide quantizer mode for as long as it lives and puts the
// previous mode back, so that a test (or a failed assertion in it) leaves
// the next test the mode it found.
#pragma once

#include "core/Quantizer.h"

namespace audio::test {

class ScopedQuantizerMode {
 public:
  explicit ScopedQuantizerMode(int mode) : previous_(GetQuantizerMode()) { SetQuantizerMode(mode); }
  ~ScopedQuantizerMode() { SetQuantizerMode(previous_); }
  ScopedQuantizerMode(const ScopedQuantizerMode&) = delete;
  ScopedQuantizerMode& operator=(const ScopedQuantizerMode&) = delete;

 private:
  int previous_;
};

}  // namespace audio::test
