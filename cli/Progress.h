// The one updating line that shows how far a conversion is, fed by a
// pass-through stage right after the reader that counts the frames as the
// writer pulls them.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "core/Morph.h"

namespace audio::cli {

class ProgressLine {
 public:
  // `total` frames at `rate` Hz (kUnknownLength when not known). Nothing is
  // drawn unless `enabled`; with `immediate` the line shows from the first
  // block, otherwise once the conversion has taken about a second.
  ProgressLine(std::FILE* out, bool enabled, bool immediate, u32 total, u32 rate);
  // Called with the frames read so far; cheap when nothing is drawn.
  void Update(u64 position);
  // Clears the line if it was drawn.
  void Finish();

  // "1:02.5" for 62.5 s.
  static std::string FormatTime(double seconds);
  // The text of the line for a position and the seconds it took so far.
  static std::string Text(u64 position, u64 total, u32 rate, double elapsed);

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* out_;
  bool enabled_;
  bool immediate_;
  u64 total_;
  u32 rate_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  bool drawn_ = false;
};

// Counts the frames that pass, tells the progress line, and stops the chain
// with kCancelled once an interrupt arrived. Everything else passes through.
class ProgressMorph : public Morph {
 public:
  explicit ProgressMorph(ProgressLine* line) : Morph("Progress morph"), line_(line) {}
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;

 private:
  ProgressLine* line_;
  u64 position_ = 0;
};

}  // namespace audio::cli
