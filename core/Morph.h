// A stage in the middle of a chain: a source face towards the downstream stage
// and a sink face towards the upstream stage. Every operation passes through
// by default; a derived morph overrides what its conversion changes.
#pragma once

#include "core/Stage.h"

namespace audio {

class Morph : public Source, public Sink {
 public:
  explicit Morph(const char* name) : Source(name), Sink(name) {}
  // Splices the morph out of its chain, joining its two neighbours.
  ~Morph() override;

  // Source face.
  StreamFormat GetFormat() override;
  [[nodiscard]] ResultCode Start() override;
  [[nodiscard]] ResultCode Process() override;
  const char* GetTag(int index) override;
  Sink* GetSinkFace() override { return this; }
  u32 Seek(u32 frame) override;
  u32 GetChannelMask() override;
  // A morph that changes the samples answers 0.
  int ExactIntegerBits() override;

  // Sink face.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;
  [[nodiscard]] ResultCode EndOfStream() override;
  [[nodiscard]] ResultCode Run() override;
  Source* GetSourceFace() override { return this; }

  // One release for the whole morph: destroys it, then releases its
  // downstream neighbour, then its upstream neighbour.
  void Release() override;

 protected:
  Source* upstream() const { return Sink::peer(); }
  Sink* downstream() const { return Source::peer(); }
};

}  // namespace audio
