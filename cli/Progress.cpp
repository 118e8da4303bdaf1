/*
 * Draws one self-overwriting progress line and provides the pass-through stage that feeds it.
 * ProgressMorph::Write adds each block's frames to its running position, hands that position to
 * ProgressLine::Update and forwards the block. Once an interrupt has arrived, Write returns
 * kCancelled instead. Update limits drawing by time, and Finish erases whatever was drawn so later
 * output starts on a clean line.
 */
#include "cli/Progress.h"

#include "platform/InterruptCleanup.h"

namespace audio::cli {

using platform::Interrupted;

namespace {

// Redrawing more often than this only costs terminal output.
constexpr std::chrono::milliseconds kRedrawInterval(200);
// Without immediate, a conversion shorter than this never draws a line at all.
constexpr std::chrono::milliseconds kQuietStart(1000);

}  // namespace

// A total of kUnknownLength is stored as 0, which Text treats as unknown: the line then shows no
// percentage, no total length and no time left.
ProgressLine::ProgressLine(std::FILE* out, bool enabled, bool immediate, u32 total, u32 rate)
    : out_(out),
      enabled_(enabled),
      immediate_(immediate),
      total_(total == kUnknownLength ? 0 : total),
      rate_(rate),
      start_(Clock::now()) {}

// Rounds to tenths first, then splits into minutes, seconds and tenths: 62.46 s gives 625 tenths,
// which is 1 minute and 25 tenths, so "1:02.5". Negative and NaN values print as "0:00.0", because
// the comparison is false for NaN.
std::string ProgressLine::FormatTime(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  const auto tenths = static_cast<unsigned long long>(seconds * 10 + 0.5);
  const unsigned long long minutes = tenths / 600;
  const unsigned long long rest = tenths % 600;
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu.%llu", minutes, rest / 10, rest % 10);
  return text;
}

// Speed is seconds of audio per second of wall time. For example, 441000 frames at 44100 Hz after
// 2 s is 10 s done at "5.0x"; with a total of 1323000 frames (30 s) the line reads " 33%  0:10.0 /
// 0:30.0  5.0x  0:04.0 left".
std::string ProgressLine::Text(u64 position, u64 total, u32 rate, double elapsed) {
  const double done = rate != 0 ? static_cast<double>(position) / rate : 0.0;
  const double speed = elapsed > 0 ? done / elapsed : 0.0;
  char speedText[32];
  std::snprintf(speedText, sizeof speedText, "%.1fx", speed);
  if (total == 0) return FormatTime(done) + "  " + speedText;
  const double length = rate != 0 ? static_cast<double>(total) / rate : 0.0;
  // A position past the total shows 100% rather than more.
  const double fraction = position >= total ? 1.0 : static_cast<double>(position) / total;
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  std::string text = std::string(percent) + "  " + FormatTime(done) + " / " + FormatTime(length) +
                     "  " + speedText;
  if (speed > 0) text += "  " + FormatTime((length - done) / speed) + " left";
  return text;
}

void ProgressLine::Update(u64 position) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (!immediate_ && now - start_ < kQuietStart) return;
  if (drawn_ && now - lastDrawn_ < kRedrawInterval) return;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const std::string text = Text(position, total_, rate_, elapsed);
  // Carriage return and erase-to-end keep it one line however it shrinks.
  std::fprintf(out_, "\r%s\x1b[K", text.c_str());
  std::fflush(out_);
  drawn_ = true;
  lastDrawn_ = now;
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

ResultCode ProgressMorph::Write(float** channels, u32 frames) {
  // The interrupt is checked before counting, so a cancelled block is neither counted nor passed
  // on.
  if (Interrupted()) return kCancelled;
  position_ += frames;
  line_->Update(position_);
  return Morph::Write(channels, frames);
}

}  // namespace audio::cli
