// Tells a host's progress callback how far a conversion is, from a
// pass-through stage in front of the writer, and stops the chain with
// kCancelled when the callback asks to.
#pragma once

#include <chrono>

#include "core/Morph.h"

namespace audio {

using ProgressCallback = int (*)(void* user, long long framesDone, long long framesTotal);

// What the host is told, kept by the caller of the conversion: the chain
// and its stage are gone when the last call is made.
struct ProgressReport {
  ProgressCallback callback = nullptr;
  void* user = nullptr;
  long long total = -1;  // input frames; -1 when not known
  long long done = 0;    // input frames, as last reported
};

// The last call, once the whole stream was written; kCancelled when the
// callback asks to stop even then.
[[nodiscard]] ResultCode FinishProgress(ProgressReport* report);

class ProgressStage : public Morph {
 public:
  // Counts for `report`, whose input runs at `inputRate` Hz.
  ProgressStage(ProgressReport* report, u32 inputRate);

  // Counts the frames, calls back at the first block and then about every
  // tenth of a second.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;

 private:
  using Clock = std::chrono::steady_clock;
  [[nodiscard]] ResultCode Report();

  ProgressReport* report_;
  u32 inputRate_;
  u32 streamRate_ = 0;
  u64 streamFrames_ = 0;
  bool called_ = false;
  Clock::time_point last_;
};

}  // namespace audio
