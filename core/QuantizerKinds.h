// The kinds of quantizer that MakeQuantizer chooses between. Each is created
// through its Create, which gives null when memory runs out.
#pragma once

#include <memory>

#include "core/Quantizer.h"
#include "core/Types.h"

namespace audio {

// Rounds half away from zero (mode 0).
class RoundingQuantizer final : public Quantizer {
 public:
  static std::unique_ptr<RoundingQuantizer> Create();
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;
};

// Truncates toward zero (mode 6).
class TruncatingQuantizer final : public Quantizer {
 public:
  static std::unique_ptr<TruncatingQuantizer> Create();
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;
};

// Truncates and carries the fraction into the channel's next sample (mode 7).
class ErrorFeedbackQuantizer final : public Quantizer {
 public:
  static std::unique_ptr<ErrorFeedbackQuantizer> Create(u32 channels);
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;

 private:
  ErrorFeedbackQuantizer(std::unique_ptr<float[]> errors, u32 channels);

  std::unique_ptr<float[]> errors_;
  u32 channels_;
};

// Error feedback with uniform dither in [0, 1) (mode 1 and every unknown mode).
class DitherQuantizer final : public Quantizer {
 public:
  static std::unique_ptr<DitherQuantizer> Create(u32 channels);
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;
  void QuantizeFrames(const float* const* input, u32 first, u32 frames, int channels, int bits,
                      i32* out) override;

 private:
  DitherQuantizer(std::unique_ptr<float[]> errors, u32 channels);

  std::unique_ptr<float[]> errors_;
  u32 channels_;
  u32 seed_ = 0;
};

// Nine-tap error-feedback filter with uniform dither in [-1, 1) (mode 2): the
// noise is pushed away from the ear's most sensitive region towards high
// frequencies.
class NoiseShapingQuantizer final : public Quantizer {
 public:
  static constexpr int kTaps = 9;

  static std::unique_ptr<NoiseShapingQuantizer> Create(u32 channels, u32 rate);
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;

  // c0 first; c0 weighs the most recent error.
  static const float kCoefficients[kTaps];

 private:
  // The ring is stored twice in a row so that the nine most recent errors
  // are always the contiguous window history[position ... position + 8].
  struct ChannelState {
    float history[2 * kTaps];
    int position;
  };

  NoiseShapingQuantizer(std::unique_ptr<ChannelState[]> states, u32 channels);

  std::unique_ptr<ChannelState[]> states_;
  u32 channels_;
  u32 seed_ = 0;
};

// Dither coloured by a linear-phase FIR designed from a hearing-threshold
// curve for the stream's rate, with the quantization error fed back
// (modes 3, 4, 5 with 64, 128, 256 taps).
class ShapedDitherQuantizer final : public Quantizer {
 public:
  // 2^exponent taps; exponent 2 ... 8.
  static std::unique_ptr<ShapedDitherQuantizer> Create(u32 channels, u32 rate, int exponent);
  void Reset() override;
  i32 Quantize(int channel, float x, int bits) override;

  int taps() const { return taps_; }
  // Spacing of the design frequencies in Hz.
  float step() const { return step_; }
  // taps() values, symmetric.
  const float* coefficients() const { return coefficients_; }

 private:
  ShapedDitherQuantizer(std::unique_ptr<unsigned char[]> block, u32 channels, u32 rate, int taps);
  void Design(u32 rate);

  // One allocation holds everything below, so a quantizer is created whole
  // or not at all.
  std::unique_ptr<unsigned char[]> block_;
  float* coefficients_;  // taps_ values, 16-byte aligned
  float* rings_;         // per channel 2 * taps_ values, each ring 16-byte aligned
  float* errors_;        // per channel
  int* positions_;       // per channel, index of the newest noise value
  u32 channels_;
  int taps_;
  float step_ = 0.0f;
  u32 seed_ = 0;
};

// The hearing-threshold weight in dB at `f` Hz that shapes the dither:
// 140 outside 0 ... 24000 Hz, linear between the points of a fixed curve.
double HearingWeight(double f);

}  // namespace audio
