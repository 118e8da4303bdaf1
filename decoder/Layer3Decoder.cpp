#include "decoder/Layer3Decoder.h"

#include <cstring>

#include "decoder/HybridFilter.h"
#include "decoder/Layer3ScaleFactors.h"
#include "decoder/Layer3Spectrum.h"
#include "decoder/Layer3Stereo.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr int kSubbands = 32;

}  // namespace

void Layer3Decoder::ClearOverlap() {
  std::memset(overlap_, 0, sizeof(overlap_));
  overlapChannels_ = 0;
}

void Layer3Decoder::CarryOverlapAcrossModeChange(int channels) {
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

i32 Layer3Decoder::Decode(FrameDataInput& input, const FrameHeader& header, u32 frameBytes,
                          const ChannelPlan& plan, bool mixToMono, SubbandFrame* frame) {
  const Layer3Tables& tables = GetLayer3Tables();
  const int channels = header.channels;
  const int granules = header.IsMpeg1() ? 2 : 1;
  // Main data fills the frame after the side information.
  const i32 mainDataBytes =
      static_cast<i32>(frameBytes) - 4 - Layer3SideInfoBytes(header) - (header.crcPresent ? 2 : 0);
  if (!ReadLayer3SideInfo(input, header, tables.bands[header.sampleRateIndex], &sideInfo_)) {
    if (input.PastEnd()) return kFrameCutShort;
    // Where its main data begins is not known; its bytes are kept for the
    // frames after it.
    reservoir_.Append(mainDataBytes, input);
    return kDamagedFrame;
  }
  if (input.PastEnd()) return kFrameCutShort;
  // The reservoir is filled when only counting too, so that both passes
  // skip the same frames.
  const bool complete = reservoir_.HoldsMainDataBegin(sideInfo_.mainDataBegin);
  reservoir_.Fill(static_cast<i32>(sideInfo_.mainDataBegin), mainDataBytes, input);
  if (input.PastEnd()) return kFrameCutShort;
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

  if (mixToMono) CarryOverlapAcrossModeChange(channels);
  u8 store[2][kScaleFactorStoreSize] = {};
  double values[2][kGranuleLines];
  for (int gr = 0; gr < granules; ++gr) {
    // The granule's 18 slots per channel.
    double(*rows[2])[kSubbands] = {frame->slots[0] + 18 * gr, frame->slots[1] + 18 * gr};
    for (int c = 0; c < channels; ++c) {
      GranuleInfo* gi = &sideInfo_.granule[gr][c];
      const u32 scaleBits =
          ReadLayer3ScaleFactors(reservoir_, header, sideInfo_, gr, c, gi, store[c]);
      if (!DecodeLayer3Spectrum(reservoir_, tables, header.sampleRateIndex, store[c], scaleBits, gi,
                                values[c])) {
        // Played, it would be noise; the later frames that begin their main
        // data in these bytes would be too.
        reservoir_.Distrust();
        return kDamagedFrame;
      }
    }
    ProcessLayer3Stereo(header, tables, store[1], &sideInfo_.granule[gr][0],
                        &sideInfo_.granule[gr][1], values[0], values[1]);
    for (int c = 0; c < plan.dequantized; ++c) {
      HybridFilter(sideInfo_.granule[gr][c], values[c], overlap_[c], rows[c]);
    }
    if (plan.Mixes()) {
      for (int r = 0; r < 18; ++r) MixSubbands(rows[0][r], rows[1][r]);
    }
    if (input.PastEnd()) return kFrameCutShort;
  }
  return granules * kGranuleLines;
}

}  // namespace audio
