// The sink base whose Run pulls the stream through the chain.
#pragma once

#include <memory>

#include "core/Quantizer.h"
#include "core/Stage.h"

namespace audio {

class PullSink : public Sink {
 public:
  explicit PullSink(const char* name) : Sink(name) {}
  ~PullSink() override;

  [[nodiscard]] ResultCode EndOfStream() override;
  // Starts the upstream once, then calls its Process until EndOfStream.
  [[nodiscard]] ResultCode Run() override;

  bool done = false;
  // The frames the upstream announced (kUnknownLength when it does not know),
  // as a writer last asked; and the frames written in the current Run.
  u32 announcedFrames = 0;
  u32 writtenFrames = 0;
  std::unique_ptr<Quantizer> quantizer;
};

}  // namespace audio
