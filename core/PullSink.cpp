/*
 * Run starts the upstream once and calls its Process until EndOfStream sets done, returning the
 * first failure; without an upstream it returns kInvalidSequence.
 */
#include "core/PullSink.h"

namespace audio {

PullSink::~PullSink() = default;

ResultCode PullSink::EndOfStream() {
  done = true;
  return kOk;
}

ResultCode PullSink::Run() {
  done = false;
  writtenFrames = 0;
  Source* upstream = peer();
  if (upstream == nullptr) return kInvalidSequence;
  ResultCode result = upstream->Start();
  if (Failed(result)) return result;
  while (!done) {
    result = upstream->Process();
    if (Failed(result)) return result;
  }
  return kOk;
}

}  // namespace audio
