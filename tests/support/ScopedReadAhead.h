// Switches the process-wide second thread of conversions (the read-ahead
// worker, or the MPEG reader's split decoding) on or off for as long as it
// lives, and puts the previous setting back.
#pragma once

#include "morphs/ReadAheadMorph.h"

namespace audio::test {

class ScopedReadAhead {
 public:
  explicit ScopedReadAhead(bool on) : previous_(ReadAheadEnabled()) { EnableReadAhead(on); }
  ~ScopedReadAhead() { EnableReadAhead(previous_); }
  ScopedReadAhead(const ScopedReadAhead&) = delete;
  ScopedReadAhead& operator=(const ScopedReadAhead&) = delete;

 private:
  bool previous_;
};

}  // namespace audio::test
