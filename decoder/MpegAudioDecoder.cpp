#include "decoder/MpegAudioDecoder.h"

#include <cstring>

#include "decoder/HybridFilter.h"
#include "decoder/Layer1Decoder.h"
#include "decoder/Layer3ScaleFactors.h"
#include "decoder/Layer3Spectrum.h"
#include "decoder/Layer3Stereo.h"
#include "decoder/Layer3Tables.h"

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
  reservoir_.Clear();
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
  std::memset(overlap_, 0, sizeof(overlap_));
  overlapChannels_ = 0;
}

void MpegAudioDecoder::CarryOverlapAcrossModeChange(int channels) {
  if (overlapChannels_ == 2 && channels == 1) {
    for (int s = 0; s < kSubbands; ++s) {
      for (int r = 0; r < 18; ++r)
        overlap_[0][s][r] = (overlap_[0][s][r] + overlap_[1][s][r]) * 0.5;
    }
  } else if (overlapChannels_ == 1 && channels == 2) {
    std::memcpy(overlap_[1], overlap_[0], sizeof(overlap_[0]));
  }
  overlapChannels_ = channels;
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
          reservoir_.Clear();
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
        samples = DecodeLayer3(frame, plan);
        break;
    }
    if (samples == kSkipFrame && framesOut_ == 0) continue;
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

i32 MpegAudioDecoder::DecodeLayer3(SubbandFrame* frame, const ChannelPlan& plan) {
  const Layer3Tables& tables = GetLayer3Tables();
  const int channels = header_.channels;
  const int granules = header_.IsMpeg1() ? 2 : 1;
  // Main data fills the frame after the side information.
  const i32 mainDataBytes = static_cast<i32>(frame_.frameBytes) - 4 - Layer3SideInfoBytes(header_) -
                            (header_.crcPresent ? 2 : 0);
  if (!ReadLayer3SideInfo(*input_, header_, tables.bands[header_.sampleRateIndex], &sideInfo_)) {
    if (input_->PastEnd()) return kFrameCutShort;
    // Where its main data begins is not known; its bytes are kept for the
    // frames after it.
    reservoir_.Append(mainDataBytes, *input_);
    return kDamagedFrame;
  }
  if (input_->PastEnd()) return kFrameCutShort;
  // The reservoir is filled when only counting too, so that both passes
  // skip the same frames.
  const bool complete = reservoir_.HoldsMainDataBegin(sideInfo_.mainDataBegin);
  reservoir_.Fill(static_cast<i32>(sideInfo_.mainDataBegin), mainDataBytes, *input_);
  if (input_->PastEnd()) return kFrameCutShort;
  if (!complete) return kSkipFrame;
  // The granules' data must fit between where the main data begins and the
  // end of the frame.
  u32 codedBits = 0;
  for (int gr = 0; gr < granules; ++gr) {
    for (int c = 0; c < channels; ++c) codedBits += sideInfo_.granule[gr][c].part2_3_length;
  }
  const i64 mainDataBits =
      (i64{sideInfo_.mainDataBegin} + (mainDataBytes > 0 ? mainDataBytes : 0)) * 8;
  if (codedBits > mainDataBits) {
    reservoir_.Distrust();
    return kDamagedFrame;
  }
  if (frame == nullptr) return granules * kGranuleLines;

  if (mixToMono_) CarryOverlapAcrossModeChange(channels);
  u8 store[2][kScaleFactorStoreSize] = {};
  double values[2][kGranuleLines];
  for (int gr = 0; gr < granules; ++gr) {
    // The granule's 18 slots per channel.
    double(*rows[2])[kSubbands] = {frame->slots[0] + 18 * gr, frame->slots[1] + 18 * gr};
    for (int c = 0; c < channels; ++c) {
      GranuleInfo* gi = &sideInfo_.granule[gr][c];
      const u32 scaleBits =
          ReadLayer3ScaleFactors(reservoir_, header_, sideInfo_, gr, c, gi, store[c]);
      if (!DecodeLayer3Spectrum(reservoir_, tables, header_.sampleRateIndex, store[c], scaleBits,
                                gi, values[c])) {
        // Played, it would be noise; the later frames that begin their main
        // data in these bytes would be too.
        reservoir_.Distrust();
        return kDamagedFrame;
      }
    }
    ProcessLayer3Stereo(header_, tables, store[1], &sideInfo_.granule[gr][0],
                        &sideInfo_.granule[gr][1], values[0], values[1]);
    for (int c = 0; c < plan.dequantized; ++c) {
      HybridFilter(sideInfo_.granule[gr][c], values[c], overlap_[c], rows[c]);
    }
    if (plan.Mixes()) {
      for (int r = 0; r < 18; ++r) MixSubbands(rows[0][r], rows[1][r]);
    }
    if (input_->PastEnd()) return kFrameCutShort;
  }
  return granules * kGranuleLines;
}

}  // namespace audio
