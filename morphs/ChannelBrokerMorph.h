// Changes the channel count of a stream: every output channel copies one
// input channel, averages two, or is silent.
#pragma once

#include <memory>

#include "core/ChannelBuffers.h"
#include "core/Morph.h"

namespace audio {

class ChannelBrokerMorph : public Morph {
 public:
  explicit ChannelBrokerMorph(int outputChannels);

  // Source face.
  StreamFormat GetFormat() override;
  // Decides the map from the upstream's channel count and speaker mask, then
  // starts the upstream. A map decided once survives a later Start.
  [[nodiscard]] ResultCode Start() override;
  u32 GetChannelMask() override;
  int ExactIntegerBits() override { return 0; }
  std::string Describe() override;

  // Sink face.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;

 private:
  // Map entries: an input channel, or one of these.
  static constexpr int kSilent = -1;
  static constexpr int kUndecided = -2;

  void DecideMap(u32 mask);

  int outChannels_;
  int inChannels_ = 1;
  std::unique_ptr<int[]> firstInput_;
  std::unique_ptr<int[]> secondInput_;
  ChannelBuffers output_;
  u32 outputFrames_ = 0;
  bool passThrough_ = false;
};

}  // namespace audio
