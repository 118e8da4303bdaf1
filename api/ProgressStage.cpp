#include "api/ProgressStage.h"

namespace audio {
namespace {

// Well inside the quarter second a host is promised.
constexpr auto kInterval = std::chrono::milliseconds(100);

}  // namespace

ResultCode FinishProgress(ProgressReport* report) {
  // The whole input went through, whatever the rounding of the rates says.
  if (report->total >= 0) report->done = report->total;
  return report->callback(report->user, report->done, report->total) != 0 ? kCancelled : kOk;
}

ProgressStage::ProgressStage(ProgressReport* report, u32 inputRate)
    : Morph("Progress morph"), report_(report), inputRate_(inputRate) {}

ResultCode ProgressStage::Report() {
  // The frames in front of the writer may be at another rate; the host
  // counts the input's.
  u64 done = streamFrames_;
  if (streamRate_ != 0 && inputRate_ != 0 && streamRate_ != inputRate_) {
    done = streamFrames_ * inputRate_ / streamRate_;
  }
  report_->done = static_cast<long long>(done);
  if (report_->total >= 0 && report_->done > report_->total) report_->done = report_->total;
  called_ = true;
  last_ = Clock::now();
  return report_->callback(report_->user, report_->done, report_->total) != 0 ? kCancelled : kOk;
}

ResultCode ProgressStage::Write(float** channels, u32 frames) {
  if (!called_) {
    streamRate_ = upstream() != nullptr ? upstream()->GetFormat().rate : 0;
    const ResultCode result = Report();
    if (Failed(result)) return result;
  }
  streamFrames_ += frames;
  if (Clock::now() - last_ >= kInterval) {
    const ResultCode result = Report();
    if (Failed(result)) return result;
  }
  return Morph::Write(channels, frames);
}

}  // namespace audio
