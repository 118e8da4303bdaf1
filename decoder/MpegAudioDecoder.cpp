#include "decoder/MpegAudioDecoder.h"

#include "decoder/Layer1Decoder.h"

namespace audio {
namespace {

constexpr int kSubbands = 32;

}  // namespace

MpegAudioDecoder::MpegAudioDecoder(BitStreamInput* input) : sync_(input) {
  Restart();
}

MpegAudioDecoder::~MpegAudioDecoder() = default;

i32 MpegAudioDecoder::Restart() {
  streamType_ = nullptr;
  sampleRate_ = 0;
  maxChannels_ = 0;
  sync_.Reset();
  frame_ = SyncedFrame();
  frameData_.Set(nullptr, 0);
  layer3_.ClearReservoir();
  header_.layer = -1;
  framesOut_ = 0;
  ClearFilters();
  framePending_ = false;
  silentFramesLeft_ = 0;
  silentSamples_ = 0;
  // A plan outlives the pass it was made from; the gaps of a pass without
  // one are found afresh.
  if (!gapsPlanned_) {
    gapCount_ = 0;
    gapsOverflowed_ = false;
  }
  framesSeen_ = 0;
  recentFrameBytes_ = 0.0;
  firstBitrateIndex_ = 0;
  constantBitrate_ = true;
  return 0;
}

void MpegAudioDecoder::ClearFilters() {
  // The synthesis filters forget theirs with the next frame handed out.
  resetPending_ = true;
  // In the middle of a stream, the next decoded frame fades in.
  fadePending_ = framesOut_ > 0;
  layer3_.ClearOverlap();
}

void MpegAudioDecoder::PrepareHeader() {
  header_ = frame_.header;
  header_.subbandLimit =
      header_.layer == 2 ? layer2_.SelectAllocTable(header_, frame_.frameBytes) : kSubbands;
  header_.jointBound = header_.subbandLimit;
  if (header_.mode == kJointStereo) {
    const i32 bound = 4 * (header_.modeExtension + 1);
    if (bound < header_.jointBound) header_.jointBound = bound;
  }
}

u64 MpegAudioDecoder::GapFrames() {
  if (gapsPlanned_) {
    for (int i = 0; i < gapCount_; ++i) {
      if (gaps_[i].frameIndex == framesSeen_) return gaps_[i].planned;
    }
  }
  const u64 estimate = LostFrames();
  if (gapsPlanned_) return estimate;
  if (gapCount_ == kMaxGaps) {
    gapsOverflowed_ = true;
  } else {
    gaps_[gapCount_++] = {framesSeen_, frame_.skippedBytes, estimate, estimate,
                          frame_.header.SamplesPerFrame()};
  }
  return estimate;
}

i64 MpegAudioDecoder::SetAnnouncedFrames(u64 frames) {
  if (gapsPlanned_ || frames == 0 || gapCount_ == 0 || gapsOverflowed_) return 0;
  u64 estimated = 0;
  u64 weight = 0;
  for (int i = 0; i < gapCount_; ++i) {
    estimated += gaps_[i].estimate;
    weight += gaps_[i].skippedBytes;
  }
  const u64 found = framesOut_ - estimated;
  if (frames < found || weight == 0) return 0;
  const u64 lost = frames - found;
  // A count far from what the bytes suggest is not this stream's (a header
  // copied from another file, or frames missing at the end as well).
  const u64 tolerance = 1 + estimated / 2;
  if (lost + tolerance < estimated || lost > estimated + tolerance) return 0;
  i64 samples = 0;
  u64 weightBefore = 0;
  u64 given = 0;
  for (int i = 0; i < gapCount_; ++i) {
    weightBefore += gaps_[i].skippedBytes;
    // Shared by the bytes each gap lost, rounded so that the parts add up.
    const u64 upTo = (lost * weightBefore * 2 + weight) / (2 * weight);
    gaps_[i].planned = upTo - given;
    given = upTo;
    samples += (static_cast<i64>(gaps_[i].planned) - static_cast<i64>(gaps_[i].estimate)) *
               gaps_[i].frameSamples;
  }
  gapsPlanned_ = true;
  return samples;
}

u64 MpegAudioDecoder::LostFrames() const {
  const FrameHeader& h = frame_.header;
  double averageBytes = 0.0;
  if (constantBitrate_ && h.bitrateIndex != 0 && h.bitrateIndex == firstBitrateIndex_) {
    // Constant bit rate: the frames' lengths average out to exactly this.
    averageBytes = h.SamplesPerFrame() / 8.0 * h.BitrateKbps() * 1000.0 / h.SampleRateHz();
  } else if (framesSeen_ > 0) {
    // Variable bit rate: the frames around the gap tell best what it held.
    averageBytes = (recentFrameBytes_ + frame_.frameBytes) / 2.0;
  }
  if (averageBytes < 1.0) return 0;
  return static_cast<u64>(static_cast<double>(frame_.skippedBytes) / averageBytes + 0.5);
}

ChannelPlan MpegAudioDecoder::PlanChannels(int outCount) const {
  const int channels = header_.channels;
  const int synthCount = channels < outCount ? channels : outCount;
  if (!mixToMono_) return {synthCount, synthCount};
  return {channels == 2 ? 2 : synthCount, 1};
}

i32 MpegAudioDecoder::HandOut(SubbandFrame* frame, i32 samples) {
  if (frame != nullptr) {
    frame->samples = samples;
    frame->resetFilters = resetPending_;
    resetPending_ = false;
  }
  ++framesOut_;
  return samples;
}

void MpegAudioDecoder::FadeIn(SubbandFrame* frame, i32 samples) {
  constexpr int kFadeSlots = 18;  // one Layer III granule
  int slots = samples / kSubbands;
  if (slots > kFadeSlots) slots = kFadeSlots;
  for (int c = 0; c < frame->synthesized; ++c) {
    for (int s = 0; s < slots; ++s) {
      const double gain = (s + 0.5) / slots;
      for (double& value : frame->slots[c][s]) value *= gain;
    }
  }
}

i32 MpegAudioDecoder::Silence(SubbandFrame* frame, int outCount, bool fill, i32 samples) {
  if (frame != nullptr) {
    frame->silent = true;
    frame->zeroChannels = fill || header_.channels > outCount ? outCount : header_.channels;
  }
  return HandOut(frame, samples);
}

i32 MpegAudioDecoder::DecodeFrame(float* const* channels, bool fill, int bufferCount) {
  SubbandFrame* frame = channels != nullptr ? &decoded_ : nullptr;
  const i32 samples = DecodeSubbands(frame, fill, bufferCount);
  if (frame != nullptr && samples > 0 && bufferCount > 0) synthesizer_.Run(decoded_, channels);
  return samples;
}

i32 MpegAudioDecoder::DecodeSubbands(SubbandFrame* frame, bool fill, int bufferCount) {
  int outCount = 0;
  if (frame != nullptr) outCount = bufferCount < kMaxChannels ? bufferCount : kMaxChannels;
  if (outCount <= 0) frame = nullptr;
  if (frame != nullptr) {
    frame->samples = 0;
    frame->resetFilters = false;
    frame->silent = false;
    frame->zeroChannels = 0;
    frame->synthesized = 0;
    frame->fillFrom = 0;
    frame->fillTo = 0;
  }

  for (;;) {
    if (silentFramesLeft_ > 0) {
      --silentFramesLeft_;
      return Silence(frame, outCount, fill, silentSamples_);
    }
    if (!framePending_) {
      if (!sync_.Next(&frame_)) return 0;
      if (frame_.skippedBytes > 0 && framesOut_ > 0) {
        const u64 lost = GapFrames();
        if (lost > 0) {
          // The frames in the gap are gone, and with them the main data that
          // the next Layer III frames point back into.
          silentFramesLeft_ = lost;
          silentSamples_ = frame_.header.SamplesPerFrame();
          ClearFilters();
          layer3_.ClearReservoir();
          framePending_ = true;
        }
      }
      if (framesSeen_ == 0) firstBitrateIndex_ = frame_.header.bitrateIndex;
      if (frame_.header.bitrateIndex != firstBitrateIndex_) constantBitrate_ = false;
      // A mean over the last eight frames or so.
      recentFrameBytes_ = framesSeen_ == 0
                              ? frame_.frameBytes
                              : recentFrameBytes_ + (frame_.frameBytes - recentFrameBytes_) / 8.0;
      ++framesSeen_;
      if (framePending_) continue;
    }
    framePending_ = false;

    PrepareHeader();
    frameData_.Set(frame_.bytes + 4, frame_.length - 4);
    if (header_.crcPresent) input_->ReadBits(16);

    if (streamType_ == nullptr) streamType_ = MpegStreamTypeName(header_.version, header_.layer);
    if (sampleRate_ == 0) sampleRate_ = header_.SampleRateHz();
    if (header_.channels > maxChannels_) maxChannels_ = header_.channels;

    const ChannelPlan plan = PlanChannels(outCount);
    i32 samples = kFrameCutShort;
    switch (header_.layer) {
      case 1:
        samples = DecodeLayer1(*input_, header_, plan, frame);
        break;
      case 2:
        samples = layer2_.Decode(*input_, header_, plan, frame);
        break;
      default:
        samples = layer3_.Decode(*input_, header_, frame_.frameBytes, plan, mixToMono_, frame);
        break;
    }
    if (samples == kSkipFrame && framesOut_ == 0 && !keepLeadingFrames_) continue;
    if (samples == kFrameCutShort) {
      if (frame_.length < frame_.frameBytes) return 0;
      samples = kDamagedFrame;
    }
    if (samples == kSkipFrame || samples == kDamagedFrame) {
      // Slots synthesised before the damage showed would be overwritten by
      // the silence, and the filters start afresh after it anyway.
      if (samples == kDamagedFrame && frame != nullptr) ClearFilters();
      return Silence(frame, outCount, fill, header_.SamplesPerFrame());
    }
    if (frame != nullptr) {
      frame->synthesized = plan.synthesized;
      if (fill) {
        frame->fillFrom = header_.channels;
        frame->fillTo = outCount;
      }
      // The first frame after lost or damaged ones starts without the
      // filter histories it was coded against: what would have cancelled
      // its first slots' aliasing is missing, and played as it is the onset
      // can be louder than the stream. It fades in instead.
      if (fadePending_) FadeIn(frame, samples);
    }
    fadePending_ = false;
    return HandOut(frame, samples);
  }
}

}  // namespace audio
