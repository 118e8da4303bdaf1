// Converts the sample rate of a stream. Qualities 0 to 2 interpolate between
// neighbouring samples (nearest, linear, cubic); 3 to 7 use bandlimited
// interpolation through a Kaiser-windowed sinc of growing length.
#pragma once

#include <memory>

#include "core/ChannelBuffers.h"
#include "core/Morph.h"
#include "morphs/KernelDot.h"

namespace audio {

class ResamplingMorph : public Morph {
 public:
  static constexpr int kMaxQuality = 7;
  // The quality of every resampler a conversion inserts, in its chain and in
  // front of an encoder.
  static constexpr int kConversionQuality = 4;

  ResamplingMorph(u32 targetRate, int quality);

  // Source face. The length, rate and block size are those of the output.
  StreamFormat GetFormat() override;
  [[nodiscard]] ResultCode Start() override;
  // Loop positions are rescaled to the output rate; the peak amplitude is
  // hidden because interpolation changes it.
  const char* GetTag(int index) override;
  u32 Seek(u32 frame) override;
  int ExactIntegerBits() override { return 0; }
  std::string Describe() override;

  // Sink face. The output does not depend on how the input is cut into
  // blocks.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;
  [[nodiscard]] ResultCode EndOfStream() override;

 private:
  // Reads the upstream's format and derives the ratio and the output sizes.
  StreamFormat QueryUpstream();
  [[nodiscard]] ResultCode ChooseInterpolation();
  // Computes the filter kernel of every phase once, when they fit the cache.
  void PreparePhaseWeights();
  // Produces the outputs whose positions fall on frames [start, start +
  // count) of `input`, which holds the context on both sides of that range.
  [[nodiscard]] ResultCode Produce(float* const* input, u32 start, u32 count);
  // Produce for the bandlimited qualities with every phase's kernel cached.
  [[nodiscard]] ResultCode ProduceFromCache(float* const* input, u32 start, u32 count);
  // `phase` is the position's fraction in units of 1 / targetRate.
  void ComputeFrame(float* const* input, u32 index, u64 phase);
  int WingWeights(double phase, int limit, double* weights) const;
  // The kernel for a position `fraction` past an input frame: the left wing
  // reversed, then the right wing, scaled by the cutoff, so that the output
  // is one dot product with the input frames from that frame - *leftCount
  // + 1 on. Returns the kernel's length.
  int BuildKernel(double fraction, double* kernel, int* leftCount);
  [[nodiscard]] ResultCode Flush();
  // Counts the frame just computed at produced_, handing the block on when
  // it is full.
  [[nodiscard]] ResultCode CountFrame();

  u32 targetRate_;
  u32 quality_;
  u32 inputRate_ = 0;
  double ratio_ = 0.0;
  double cutoff_ = 1.0;

  int taps_ = 0;
  std::unique_ptr<double[]> filterTable_;
  int tableSize_ = 0;
  double tableStep_ = 0.0;
  std::unique_ptr<double[]> wing_;    // weightCapacity_ entries
  std::unique_ptr<double[]> kernel_;  // 2 * weightCapacity_ entries
  int weightCapacity_ = 0;
  // For a fixed pair of rates the positions cycle through targetRate / gcd
  // phases, so their kernels are computed once rather than per output frame,
  // 2 * weightCapacity_ entries apart; without the cache (too many phases)
  // they are computed per frame, with the same values.
  std::unique_ptr<double[]> phaseWeights_;
  std::unique_ptr<int[]> phaseCounts_;  // left count and length per phase
  u32 phaseUnit_ = 0;                   // gcd of the rates; 0 without a cache
  KernelDotFunction dot_ = nullptr;

  int leftContext_ = 0;
  int rightContext_ = 0;
  int channels_ = 0;
  // Left context followed by the pending frames.
  ChannelBuffers history_;
  u32 pending_ = 0;

  // Input frames per output as a whole part and a fraction in units of
  // 1 / targetRate, and the position of the next output relative to the
  // first pending frame in the same form. Keeping the position exact makes
  // the output independent of the block sizes, bit for bit.
  u32 stepWhole_ = 0;
  u64 stepFraction_ = 0;
  u64 offsetWhole_ = 0;
  u64 offsetFraction_ = 0;

  ChannelBuffers output_;
  u32 outputFrames_ = 0;
  u32 outputBlockFrames_ = 0;
  // Fixed by Start: a later format query must not change what was allocated.
  u32 outputCapacity_ = 0;
  bool passThrough_ = false;
  u32 produced_ = 0;

  char loopTexts_[2][32] = {};
};

}  // namespace audio
