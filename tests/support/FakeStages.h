// Stand-ins for the neighbours of a stage under test: a source that hands over
// given samples with given tags, and a sink that pulls its upstream and keeps
// every sample.
#pragma once

#include <algorithm>
#include <vector>

#include "core/ChannelBuffers.h"
#include "core/TaggedSource.h"

namespace audio::test {

// Planar samples: one vector per channel.
using Planar = std::vector<std::vector<float>>;

class ArraySource : public TaggedSource {
 public:
  ArraySource(Planar samples, u32 sampleRate, u32 block = 8192)
      : TaggedSource("Array source"), samples_(std::move(samples)) {
    channels = static_cast<u32>(samples_.size());
    frames = samples_.empty() ? 0 : static_cast<u32>(samples_[0].size());
    rate = sampleRate;
    blockFrames = block;
  }

  ResultCode Start() override {
    next_ = 0;
    return buffers_.Allocate(static_cast<int>(channels), static_cast<int>(blockFrames));
  }

  ResultCode Process() override {
    const u32 total = samples_.empty() ? 0 : static_cast<u32>(samples_[0].size());
    const u32 n = std::min(blockFrames, total - next_);
    for (u32 c = 0; c < channels; ++c) {
      std::copy(samples_[c].begin() + next_, samples_[c].begin() + next_ + n, buffers_[c]);
    }
    next_ += n;
    if (n > 0) {
      const ResultCode result = peer()->Write(buffers_.get(), n);
      if (Failed(result)) return result;
    }
    return next_ == total ? peer()->EndOfStream() : kOk;
  }

 private:
  Planar samples_;
  ChannelBuffers buffers_;
  u32 next_ = 0;
};

class CollectingSink : public Sink {
 public:
  CollectingSink() : Sink("Collecting sink") {}

  ResultCode Write(float** channels, u32 frames) override {
    ++writes;
    if (samples.empty()) {
      u32 total = 0, count = 0, rate = 0, block = 0;
      peer()->GetFormat(&total, &count, &rate, &block);
      samples.resize(count);
    }
    for (size_t c = 0; c < samples.size(); ++c) {
      samples[c].insert(samples[c].end(), channels[c], channels[c] + frames);
    }
    return kOk;
  }
  ResultCode EndOfStream() override {
    done = true;
    return kOk;
  }
  // Pulls until the end of the stream or a failure; a stream that never ends
  // is cut off after `maxSteps` steps with kUnknownError.
  ResultCode Run() override {
    const ResultCode result = peer()->Start();
    if (Failed(result)) return result;
    for (int step = 0; step < maxSteps; ++step) {
      if (done) return kOk;
      const ResultCode processed = peer()->Process();
      if (Failed(processed)) return processed;
    }
    return done ? kOk : kUnknownError;
  }

  u32 frames() const { return samples.empty() ? 0 : static_cast<u32>(samples[0].size()); }

  Planar samples;
  bool done = false;
  int writes = 0;
  int maxSteps = 1000000;
};

}  // namespace audio::test
