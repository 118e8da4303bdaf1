// Stand-ins for the neighbours of a stage under test: sources that hand over
// given samples (with tags, or in blocks of a chosen size with a format to
// report), and sinks that pull their upstream and keep every sample.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/ChannelBuffers.h"
#include "core/FileWriterSink.h"
#include "core/PullSink.h"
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
      const auto [total, count, rate, block] = peer()->GetFormat();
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

// Hands out a known planar signal in blocks of a chosen size; what it reports
// of its format, tags and mask can be set apart from the signal.
class FakeSource : public Source {
 public:
  FakeSource(Planar signal, u32 rate, u32 blockFrames)
      : Source("Fake source"),
        signal_(std::move(signal)),
        rate_(rate),
        blockFrames_(blockFrames),
        reportedBlockFrames_(blockFrames) {}

  StreamFormat GetFormat() override {
    StreamFormat format;
    format.frames = unknownLength ? kUnknownLength : Length() - position_;
    format.channels =
        channelCount >= 0 ? static_cast<u32>(channelCount) : static_cast<u32>(signal_.size());
    format.rate = rate_;
    format.blockFrames = reportedBlockFrames_;
    return format;
  }
  ResultCode Start() override {
    ++startCount;
    position_ = 0;
    return kOk;
  }
  ResultCode Process() override {
    if (position_ >= Length()) return peer()->EndOfStream();
    const u32 count = std::min(blockFrames_, Length() - position_);
    pointers_.clear();
    for (auto& channel : signal_) pointers_.push_back(channel.data() + position_);
    position_ += count;
    return peer()->Write(pointers_.data(), count);
  }
  const char* GetTag(int index) override {
    return tags[index].empty() ? nullptr : tags[index].c_str();
  }
  u32 Seek(u32 frame) override {
    lastSeek = frame;
    return frame;
  }
  u32 GetChannelMask() override { return mask != 0 ? mask : Source::GetChannelMask(); }

  void SetReportedBlockFrames(u32 frames) { reportedBlockFrames_ = frames; }
  const Planar& signal() const { return signal_; }
  u32 Length() const { return signal_.empty() ? 0 : static_cast<u32>(signal_[0].size()); }

  std::array<std::string, 24> tags;
  u32 mask = 0;
  int channelCount = -1;  // -1: the signal's own count
  bool unknownLength = false;
  int startCount = 0;
  u32 lastSeek = 0;

 private:
  Planar signal_;
  u32 rate_;
  u32 blockFrames_;
  u32 reportedBlockFrames_;
  u32 position_ = 0;
  std::vector<float*> pointers_;
};

// A writer sink with no file, for building chains: it takes the format
// descriptor's limits (channels, sample formats) and writes nothing.
class PlainWriter : public FileWriterSink {
 public:
  explicit PlainWriter(const FileFormatDesc* desc)
      : FileWriterSink(platform::kInvalidFile, nullptr, WriterSettings(), desc) {}
};

// Records every block it is given, channel by channel, and how it was given;
// answers each block with `writeResult`.
class RecordingSink : public PullSink {
 public:
  explicit RecordingSink(int channels = 1)
      : PullSink("Recording sink"), samples(static_cast<size_t>(channels)) {}

  ResultCode Write(float** channels, u32 frames) override {
    ++blocks;
    largestBlock = std::max(largestBlock, frames);
    lastChannels = channels;
    for (size_t c = 0; c < samples.size(); ++c) {
      samples[c].insert(samples[c].end(), channels[c], channels[c] + frames);
    }
    return writeResult;
  }

  size_t length() const { return samples.empty() ? 0 : samples[0].size(); }

  Planar samples;
  int blocks = 0;
  u32 largestBlock = 0;
  float** lastChannels = nullptr;
  ResultCode writeResult = kOk;
};

}  // namespace audio::test
