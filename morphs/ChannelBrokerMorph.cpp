#include "morphs/ChannelBrokerMorph.h"

#include <algorithm>
#include <climits>
#include <new>

namespace audio {

namespace {

constexpr u32 kFrontCentre = 0x4;
constexpr u32 kLowFrequency = 0x8;
constexpr u32 kBackPair = 0x10 | 0x20;
constexpr u32 kBackCentre = 0x100;

}  // namespace

ChannelBrokerMorph::ChannelBrokerMorph(int outputChannels)
    : Morph("Channel broker morph"), outChannels_(outputChannels) {
  if (outChannels_ <= 0) return;
  // A failed allocation is reported by Start, which has a result to give.
  firstInput_.reset(new (std::nothrow) int[outChannels_]);
  secondInput_.reset(new (std::nothrow) int[outChannels_]);
  if (!firstInput_ || !secondInput_) return;
  std::fill_n(firstInput_.get(), outChannels_, kUndecided);
  std::fill_n(secondInput_.get(), outChannels_, kSilent);
}

StreamFormat ChannelBrokerMorph::GetFormat() {
  StreamFormat format = Morph::GetFormat();
  format.channels = outChannels_ > 0 ? static_cast<u32>(outChannels_) : 0;
  return format;
}

ResultCode ChannelBrokerMorph::Start() {
  if (!upstream()) return kInvalidSequence;
  if (outChannels_ < 0) return kInvalidParameter;
  if (outChannels_ > 0 && (!firstInput_ || !secondInput_)) return kOutOfMemory;

  output_.Free();
  const StreamFormat input = upstream()->GetFormat();
  inChannels_ = static_cast<int>(std::min<u32>(input.channels, INT_MAX));
  // At least one frame, so that Write can always make progress in pieces.
  outputFrames_ = std::clamp<u32>(input.blockFrames, 1, INT_MAX);
  if (Failed(output_.Allocate(outChannels_, static_cast<int>(outputFrames_)))) {
    return kOutOfMemory;
  }

  DecideMap(upstream()->GetChannelMask());

  passThrough_ = outChannels_ <= inChannels_;
  for (int i = 0; i < outChannels_ && passThrough_; ++i) {
    passThrough_ = firstInput_[i] == i && secondInput_[i] == kSilent;
  }
  return upstream()->Start();
}

void ChannelBrokerMorph::DecideMap(u32 mask) {
  int* first = firstInput_.get();
  int* second = secondInput_.get();
  const int outs = outChannels_;
  const int ins = inChannels_;

  if (outs == 1 && ins >= 2 && first[0] == kUndecided) {
    // Mono is the mean of the front pair; further channels are dropped.
    first[0] = 0;
    second[0] = 1;
  } else if (outs == 2 && ins == 1 && first[0] < 0 && first[1] == kUndecided) {
    first[0] = 0;
    first[1] = 0;
  } else if (outs > 2 && !(mask & kFrontCentre) && first[2] == kUndecided) {
    first[2] = kSilent;
  } else if (outs >= 6 && !(mask & kLowFrequency) && first[3] == kUndecided) {
    first[3] = kSilent;
  }

  // Seven-channel layouts have one back centre where eight have a back pair.
  if (outs == 7 && ins == 8 && (mask & kBackPair) == kBackPair && !(mask & kBackCentre)) {
    first[6] = 6;
    second[6] = 7;
  }

  for (int i = 0; i < outs; ++i) {
    if (first[i] == kUndecided) first[i] = i < ins ? i : kSilent;
    if (first[i] >= ins) first[i] = kSilent;
    if (second[i] >= ins) second[i] = kSilent;
  }
}

u32 ChannelBrokerMorph::GetChannelMask() {
  if (!upstream()) return static_cast<u32>(kInvalidSequence);
  // The count is asked afresh because a writer may want the mask before the
  // run has started.
  const u32 channels = upstream()->GetFormat().channels;
  const u32 outs = outChannels_ > 0 ? static_cast<u32>(outChannels_) : 0;
  if (outs == channels) return upstream()->GetChannelMask();
  if (outs == 1) return kFrontCentre;
  // The map keeps every speaker in its standard slot (front centre at 2,
  // low frequency at 3, silent where the input lacks it), so the output has
  // the standard layout of its own count.
  return DefaultChannelMask(outs);
}

ResultCode ChannelBrokerMorph::Write(float** channels, u32 frames) {
  if (!downstream()) return kInvalidSequence;
  if (passThrough_) return downstream()->Write(channels, frames);
  if (!output_.get()) return kInvalidSequence;

  // A block never exceeds the upstream's blockFrames; should one do so
  // anyway it goes on in pieces rather than overrunning the output buffers.
  u32 offset = 0;
  ResultCode result = kOk;
  do {
    const u32 count = std::min(frames - offset, outputFrames_);
    for (int i = 0; i < outChannels_; ++i) {
      float* out = output_[i];
      const int a = firstInput_[i];
      const int b = secondInput_[i];
      if (a >= 0 && b >= 0) {
        const float* inA = channels[a] + offset;
        const float* inB = channels[b] + offset;
        for (u32 k = 0; k < count; ++k) {
          out[k] = static_cast<float>((static_cast<double>(inB[k]) + inA[k]) * 0.5);
        }
      } else if (a >= 0) {
        std::copy_n(channels[a] + offset, count, out);
      } else {
        std::fill_n(out, count, 0.0f);
      }
    }
    result = downstream()->Write(output_.get(), count);
    if (Failed(result)) return result;
    offset += count;
  } while (offset < frames);
  return result;
}

std::string ChannelBrokerMorph::Describe() {
  const u32 in = upstream() != nullptr ? upstream()->GetFormat().channels : 0;
  return "broker:    " + std::to_string(in) + " to " + std::to_string(GetFormat().channels) +
         " channels";
}

}  // namespace audio
