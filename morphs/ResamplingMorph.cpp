#include "morphs/ResamplingMorph.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>

#include "core/TaggedSource.h"
#include "morphs/KaiserSinc.h"
#include "morphs/KernelDot.h"

namespace audio {

namespace {

struct SincSettings {
  int taps;           // filter length in input samples at a cutoff of 1.0
  double bandFactor;  // share of the band kept below the cutoff
  double beta;        // Kaiser window parameter
};

constexpr int kFirstSincQuality = 3;
constexpr SincSettings kSincSettings[] = {
    {17, 0.77, 6.0}, {35, 0.86, 7.5}, {69, 0.905, 9.5}, {265, 0.97, 11.0}, {999, 0.985, 14.0},
};
// Without a rate reduction there is nothing to alias, so the whole band is
// kept, with a window that rejects the images well.
constexpr SincSettings kUpsamplingSettings = {0, 1.0, 9.0};

// Full output blocks are handed on as they fill up, so a larger block would
// only cost memory; this bound matters only for absurd rate ratios.
constexpr double kMaxOutputBlockFrames = 1 << 20;
// Contexts beyond this could never be allocated (2 x both contexts must fit
// an int); refusing them early keeps the size arithmetic from overflowing.
constexpr double kMaxContextFrames = 1 << 28;
// Bounds the per-phase weights: enough for the common rate pairs at every
// quality, small beside the decoders' own buffers.
constexpr u64 kMaxPhaseCacheBytes = 4u << 20;

float ClampSample(double value) {
  if (!(value >= -1.0)) return -1.0f;  // also catches NaN
  if (value > 1.0) return 1.0f;
  return static_cast<float>(value);
}

u32 ToFrames(double value, double limit) {
  return static_cast<u32>(std::min(value, limit));
}

}  // namespace

ResamplingMorph::ResamplingMorph(u32 targetRate, int quality)
    : Morph("Resampling morph"), targetRate_(targetRate), quality_(static_cast<u32>(quality)) {}

StreamFormat ResamplingMorph::QueryUpstream() {
  const StreamFormat input = Morph::GetFormat();
  inputRate_ = input.rate;
  // A zero rate on either side is refused by Start; until then it reports
  // an empty stream instead of dividing by zero.
  ratio_ = inputRate_ == 0 ? 0.0 : static_cast<double>(targetRate_) / inputRate_;
  if (input.frames == kUnknownLength) {
    outputFrames_ = kUnknownLength;
  } else {
    // A length that no longer fits is as good as unknown.
    outputFrames_ = ToFrames(input.frames * ratio_ + 0.5, kUnknownLength);
  }
  outputBlockFrames_ = ToFrames((input.blockFrames + 1.0) * ratio_ + 1.0, kMaxOutputBlockFrames);
  return input;
}

StreamFormat ResamplingMorph::GetFormat() {
  StreamFormat format = QueryUpstream();
  format.frames = outputFrames_;
  format.rate = targetRate_;
  format.blockFrames = outputBlockFrames_;
  return format;
}

ResultCode ResamplingMorph::ChooseInterpolation() {
  filterTable_.reset();
  wing_.reset();
  kernel_.reset();
  weightCapacity_ = 0;
  phaseWeights_.reset();
  phaseCounts_.reset();
  phaseUnit_ = 0;
  cutoff_ = std::min(ratio_, 1.0);
  switch (quality_) {
    case 0:
    case 1:
      leftContext_ = 0;
      rightContext_ = 1;
      return kOk;
    case 2:
      leftContext_ = 1;
      rightContext_ = 2;
      return kOk;
    default:
      break;
  }
  if (quality_ > static_cast<u32>(kMaxQuality)) return kInvalidParameter;

  SincSettings settings = kSincSettings[quality_ - kFirstSincQuality];
  if (ratio_ >= 1.0) {
    settings.bandFactor = kUpsamplingSettings.bandFactor;
    settings.beta = kUpsamplingSettings.beta;
  }
  taps_ = settings.taps;
  const double context = (taps_ + 1) * 0.5 / cutoff_ + 10.0;
  if (context > kMaxContextFrames) return kOutOfMemory;
  leftContext_ = static_cast<int>(context);
  rightContext_ = leftContext_;

  tableStep_ = cutoff_ * kSincTableResolution;
  tableSize_ = (taps_ * kSincTableResolution - kSincTableResolution) / 2;
  filterTable_.reset(new (std::nothrow) double[tableSize_ + 1]);
  // A wing never reaches further than the context; one weight per frame.
  weightCapacity_ = leftContext_;
  wing_.reset(new (std::nothrow) double[weightCapacity_]);
  kernel_.reset(new (std::nothrow) double[2 * static_cast<size_t>(weightCapacity_)]);
  if (!filterTable_ || !wing_ || !kernel_) return kOutOfMemory;
  FillKaiserSincTable(filterTable_.get(), tableSize_, settings.bandFactor, settings.beta);
  return kOk;
}

ResultCode ResamplingMorph::Start() {
  if (!upstream()) return kInvalidSequence;
  output_.Free();
  history_.Free();

  const u32 channels = QueryUpstream().channels;
  if (targetRate_ == 0 || inputRate_ == 0) return kInvalidParameter;
  if (channels > 0x7FFFFFFF) return kOutOfMemory;
  channels_ = static_cast<int>(channels);

  ResultCode result = ChooseInterpolation();
  if (Failed(result)) return result;
  PreparePhaseWeights();
  dot_ = ActiveResamplerKernels().kernelDot;

  outputCapacity_ = outputBlockFrames_;
  if (Failed(output_.Allocate(channels_, static_cast<int>(outputCapacity_)))) {
    return kOutOfMemory;
  }
  const int context = leftContext_ + rightContext_;
  if (Failed(history_.Allocate(channels_, 2 * context))) return kOutOfMemory;
  // The stream starts with silence as its left context.
  ClearChannelBuffers(history_.get(), 0, channels_, static_cast<u32>(context));

  stepWhole_ = inputRate_ / targetRate_;
  stepFraction_ = inputRate_ % targetRate_;
  offsetWhole_ = 0;
  offsetFraction_ = 0;
  passThrough_ = inputRate_ == targetRate_;
  pending_ = 0;
  produced_ = 0;
  return upstream()->Start();
}

const char* ResamplingMorph::GetTag(int index) {
  if (!upstream()) return nullptr;
  const char* text = upstream()->GetTag(index);
  if (!text || index == kTagPeak) return nullptr;
  if (index != kTagLoopStart && index != kTagLoopEnd) return text;

  float position = 0.0f;
  if (std::sscanf(text, "%f", &position) != 1) position = 0.0f;
  QueryUpstream();
  char* rescaled = loopTexts_[index - kTagLoopStart];
  std::snprintf(rescaled, sizeof loopTexts_[0], "%.2f", ratio_ * position);
  return rescaled;
}

u32 ResamplingMorph::Seek(u32 frame) {
  if (!upstream()) return 0;
  QueryUpstream();
  if (targetRate_ == 0) return 0;
  const u64 inputFrame = static_cast<u64>(inputRate_) * frame / targetRate_;
  return upstream()->Seek(static_cast<u32>(std::min<u64>(inputFrame, 0xFFFFFFFFu)));
}

void ResamplingMorph::PreparePhaseWeights() {
  if (!filterTable_ || inputRate_ == targetRate_) return;
  // The position's fraction starts at 0 and moves by inputRate mod
  // targetRate, so it only takes multiples of the gcd.
  const u32 unit = std::gcd(inputRate_, targetRate_);
  const u64 phases = targetRate_ / unit;
  const u64 stride = 2 * static_cast<u64>(weightCapacity_);
  if (phases * stride * sizeof(double) > kMaxPhaseCacheBytes) return;
  phaseWeights_.reset(new (std::nothrow) double[phases * stride]);
  phaseCounts_.reset(new (std::nothrow) int[2 * phases]);
  if (!phaseWeights_ || !phaseCounts_) {
    // Not fatal: the weights are then computed per frame.
    phaseWeights_.reset();
    phaseCounts_.reset();
    return;
  }
  const double rate = targetRate_;
  for (u64 p = 0; p < phases; ++p) {
    // The same expressions as the per-frame path, so the same values.
    const double fraction = (p * unit) / rate;
    int leftCount = 0;
    phaseCounts_[2 * p + 1] = BuildKernel(fraction, phaseWeights_.get() + p * stride, &leftCount);
    phaseCounts_[2 * p] = leftCount;
  }
  phaseUnit_ = unit;
}

int ResamplingMorph::WingWeights(double phase, int limit, double* weights) const {
  const double* table = filterTable_.get();
  int count = 0;
  for (double h = phase * tableStep_; count < weightCapacity_; h += tableStep_) {
    const int k = static_cast<int>(h);
    if (k >= limit) break;
    const double between = h - k;
    weights[count++] = (1.0 - between) * table[k] + between * table[k + 1];
  }
  return count;
}

int ResamplingMorph::BuildKernel(double fraction, double* kernel, int* leftCount) {
  const int left = WingWeights(fraction, tableSize_, wing_.get());
  for (int j = 0; j < left; ++j) kernel[j] = wing_[left - 1 - j] * cutoff_;
  const int right = WingWeights(1.0 - fraction, tableSize_ - 1, kernel + left);
  for (int j = left; j < left + right; ++j) kernel[j] *= cutoff_;
  *leftCount = left;
  return left + right;
}

void ResamplingMorph::ComputeFrame(float* const* input, u32 index, u64 phase) {
  const u32 at = produced_;
  const double fraction = phase / static_cast<double>(targetRate_);
  switch (quality_) {
    case 0: {
      const u32 nearest = index + static_cast<u32>(fraction + 0.5);
      for (int c = 0; c < channels_; ++c) output_[c][at] = ClampSample(input[c][nearest]);
      return;
    }
    case 1:
      for (int c = 0; c < channels_; ++c) {
        const float* x = input[c];
        output_[c][at] = ClampSample((1.0 - fraction) * x[index] + fraction * x[index + 1]);
      }
      return;
    case 2:
      for (int c = 0; c < channels_; ++c) {
        const float* x = input[c];
        const double a = x[index - 1];
        const double b = x[index];
        const double cc = x[index + 1];
        const double d = x[index + 2];
        const double f = fraction;
        // Four-point Lagrange interpolation in Horner form.
        const double y = ((((3.0 * (b - cc) + d - a) * f + (3.0 * (cc + a) - 6.0 * b)) * f +
                           (6.0 * cc - d - 3.0 * b - 2.0 * a)) *
                              f +
                          6.0 * b) *
                         (1.0 / 6.0);
        output_[c][at] = ClampSample(static_cast<float>(y));
      }
      return;
    default:
      break;
  }

  // Without the cache (ProduceFromCache serves it) the kernel is built for
  // this phase; it serves every channel.
  int leftCount = 0;
  const int count = BuildKernel(fraction, kernel_.get(), &leftCount);
  const u32 first = index + 1 - static_cast<u32>(leftCount);
  for (int c = 0; c < channels_; ++c) {
    output_[c][at] = ClampSample(dot_(kernel_.get(), input[c] + first, count));
  }
}

ResultCode ResamplingMorph::Flush() {
  if (produced_ == 0) return kOk;
  const u32 count = produced_;
  produced_ = 0;
  if (!downstream()) return kInvalidSequence;
  return downstream()->Write(output_.get(), count);
}

ResultCode ResamplingMorph::CountFrame() {
  // Blocks handed on never exceed the size GetFormat reported, even when
  // the frames flushed at the end of the stream would give more.
  if (++produced_ < outputCapacity_) return kOk;
  return Flush();
}

ResultCode ResamplingMorph::ProduceFromCache(float* const* input, u32 start, u32 count) {
  // The fraction of the position moves in whole phases: the slot of its
  // kernel steps along with it instead of being divided out per frame.
  const u64 slots = targetRate_ / phaseUnit_;
  const u64 slotStep = stepFraction_ / phaseUnit_;
  const u64 stride = 2 * static_cast<u64>(weightCapacity_);
  const KernelDotFunction dot = dot_;
  const auto dot2 = ActiveResamplerKernels().kernelDot2;
  const auto advance = [&](u64* slot, u64* position) {
    *position += stepWhole_;
    *slot += slotStep;
    if (*slot >= slots) {
      *slot -= slots;
      ++*position;
    }
  };
  const auto firstFrame = [&](u64 slot, u64 position) {
    return start + static_cast<u32>(position) + 1 - static_cast<u32>(phaseCounts_[2 * slot]);
  };
  u64 slot = offsetFraction_ / phaseUnit_;
  u64 position = offsetWhole_;
  while (position < count) {
    const double* kernel = phaseWeights_.get() + slot * stride;
    const int length = phaseCounts_[2 * slot + 1];
    const u32 first = firstFrame(slot, position);
    // Dot products go in pairs where they can (two channels, or two frames
    // of one channel): each pair's sums run side by side, and every value
    // is the one a single product gives.
    double pair[2];
    if (channels_ == 1) {
      u64 nextSlot = slot;
      u64 nextPosition = position;
      advance(&nextSlot, &nextPosition);
      if (nextPosition < count) {
        dot2(kernel, input[0] + first, length, phaseWeights_.get() + nextSlot * stride,
             input[0] + firstFrame(nextSlot, nextPosition), phaseCounts_[2 * nextSlot + 1], pair);
        output_[0][produced_] = ClampSample(pair[0]);
        ResultCode result = CountFrame();
        if (Failed(result)) return result;
        output_[0][produced_] = ClampSample(pair[1]);
        result = CountFrame();
        if (Failed(result)) return result;
        slot = nextSlot;
        position = nextPosition;
        advance(&slot, &position);
        continue;
      }
    }
    int c = 0;
    for (; c + 2 <= channels_; c += 2) {
      dot2(kernel, input[c] + first, length, kernel, input[c + 1] + first, length, pair);
      output_[c][produced_] = ClampSample(pair[0]);
      output_[c + 1][produced_] = ClampSample(pair[1]);
    }
    for (; c < channels_; ++c) {
      output_[c][produced_] = ClampSample(dot(kernel, input[c] + first, length));
    }
    const ResultCode result = CountFrame();
    if (Failed(result)) return result;
    advance(&slot, &position);
  }
  offsetFraction_ = slot * phaseUnit_;
  offsetWhole_ = position - count;
  return kOk;
}

ResultCode ResamplingMorph::Produce(float* const* input, u32 start, u32 count) {
  if (phaseUnit_ != 0) return ProduceFromCache(input, start, count);
  u64 position = offsetWhole_;
  while (position < count) {
    ComputeFrame(input, start + static_cast<u32>(position), offsetFraction_);
    const ResultCode result = CountFrame();
    if (Failed(result)) return result;
    position += stepWhole_;
    offsetFraction_ += stepFraction_;
    if (offsetFraction_ >= targetRate_) {
      offsetFraction_ -= targetRate_;
      ++position;
    }
  }
  offsetWhole_ = position - count;
  return kOk;
}

ResultCode ResamplingMorph::Write(float** channels, u32 frames) {
  if (!output_.get()) return kInvalidSequence;
  if (frames == 0) return kOk;
  if (passThrough_) {
    if (!downstream()) return kInvalidSequence;
    return downstream()->Write(channels, frames);
  }

  float** history = history_.get();
  const u32 left = static_cast<u32>(leftContext_);
  const u32 right = static_cast<u32>(rightContext_);
  const u32 context = left + right;
  ResultCode result = kOk;
  if (frames >= context) {
    // The head of the block finishes the pending frames and the first
    // `left` frames of the block, which need the history as left context;
    // the middle is read where it lies; the tail becomes the next history.
    CopyChannelBuffers(history, left + pending_, channels, 0, context, channels_);
    result = Produce(history, left, pending_ + left);
    if (Succeeded(result)) result = Produce(channels, left, frames - context);
    if (Failed(result)) return result;
    CopyChannelBuffers(history, 0, channels, frames - context, context, channels_);
    pending_ = right;
  } else {
    CopyChannelBuffers(history, left + pending_, channels, 0, frames, channels_);
    const u32 queued = pending_ + frames;
    if (queued > right) {
      const u32 ready = queued - right;
      result = Produce(history, left, ready);
      if (Failed(result)) return result;
      CopyChannelBuffers(history, 0, history, ready, context, channels_);
      pending_ = right;
    } else {
      pending_ = queued;
    }
  }
  return Flush();
}

ResultCode ResamplingMorph::EndOfStream() {
  if (pending_ > 0 && history_.get()) {
    const u32 left = static_cast<u32>(leftContext_);
    ClearChannelBuffers(history_.get(), left + pending_, channels_,
                        static_cast<u32>(rightContext_));
    const u32 count = pending_;
    pending_ = 0;
    ResultCode result = Produce(history_.get(), left, count);
    if (Succeeded(result)) result = Flush();
    if (Failed(result)) return result;
  }
  if (!downstream()) return kInvalidSequence;
  return downstream()->EndOfStream();
}

std::string ResamplingMorph::Describe() {
  const u32 in = upstream() != nullptr ? upstream()->GetFormat().rate : 0;
  return "resampler: " + std::to_string(in) + " to " + std::to_string(targetRate_) +
         " Hz, quality " + std::to_string(quality_);
}

}  // namespace audio
