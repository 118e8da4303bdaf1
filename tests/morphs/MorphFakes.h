// Stand-ins for the stages around a morph: a source that hands out a known
// planar signal in blocks of a chosen size, and a sink that records what
// reaches it.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/Stage.h"

namespace audio::test {

using Planar = std::vector<std::vector<float>>;

// Hands out signal_ from position_ in blocks of blockFrames_: Start rewinds, and each Process
// writes one block of pointers into signal_ to the peer, or ends the stream once exhausted. Public
// fields let tests change the reported channel count, mask, length and tags.
class FakeSource : public Source {
 public:
  FakeSource(Planar signal, u32 rate, u32 blockFrames)
      : Source("Fake source"),
        signal_(std::move(signal)),
        rate_(rate),
        blockFrames_(blockFrames),
        reportedBlockFrames_(blockFrames) {}

  // Frames are reported as those left from the current position, not the total, unless
  // unknownLength is set.
  void GetFormat(u32* frames, u32* channels, u32* rate, u32* blockFrames) override {
    *frames = unknownLength ? kUnknownLength : Length() - position_;
    *channels =
        channelCount >= 0 ? static_cast<u32>(channelCount) : static_cast<u32>(signal_.size());
    *rate = rate_;
    *blockFrames = reportedBlockFrames_;
  }
  ResultCode Start() override {
    ++startCount;
    position_ = 0;
    return kOk;
  }
  ResultCode Process() override {
    if (position_ >= Length()) return peer()->EndOfStream();
    // For example, 12 frames in blocks of 5 give writes of 5, 5 and 2, then EndOfStream on the
    // fourth call. The pointers address the source's own storage.
    const u32 count = std::min(blockFrames_, Length() - position_);
    pointers_.clear();
    for (auto& channel : signal_) pointers_.push_back(channel.data() + position_);
    position_ += count;
    return peer()->Write(pointers_.data(), count);
  }
  const char* GetTag(int index) override {
    // An empty tag string is reported as nullptr.
    return tags[index].empty() ? nullptr : tags[index].c_str();
  }
  // Records the requested frame and reports it as reached, without moving position_.
  u32 Seek(u32 frame) override {
    lastSeek = frame;
    return frame;
  }
  // A zero mask falls back to the base class answer.
  u32 GetChannelMask() override { return mask != 0 ? mask : Source::GetChannelMask(); }

  // Lets the announced block size differ from the size Process actually writes.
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

// Appends each written block per channel to data. Run starts the peer and pulls Process until
// EndOfStream sets done or a call fails.
class RecordingSink : public Sink {
 public:
  explicit RecordingSink(int channels) : Sink("Recording sink"), data(channels) {}

  ResultCode Write(float** channels, u32 frames) override {
    ++writeCount;
    largestWrite = std::max(largestWrite, frames);
    lastChannels = channels;
    // Reads only as many incoming channels as it was built with; any extra ones are ignored.
    for (size_t c = 0; c < data.size(); ++c) {
      data[c].insert(data[c].end(), channels[c], channels[c] + frames);
    }
    // The block is recorded before writeResult is returned, so a failing write still leaves its
    // samples in data.
    return writeResult;
  }
  ResultCode EndOfStream() override {
    done = true;
    return kOk;
  }
  ResultCode Run() override {
    // Resetting done lets Run be called more than once.
    done = false;
    ResultCode result = peer()->Start();
    while (Succeeded(result) && !done) result = peer()->Process();
    return result;
  }

  Planar data;
  bool done = false;
  int writeCount = 0;
  u32 largestWrite = 0;
  float** lastChannels = nullptr;
  ResultCode writeResult = kOk;
};

}  // namespace audio::test
