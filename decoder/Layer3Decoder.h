// Layer III: side information, the bit reservoir, and per granule the scale
// factors, the spectrum, joint stereo and the hybrid filter bank.
#pragma once

#include "core/Types.h"
#include "decoder/BitReservoir.h"
#include "decoder/FrameDataInput.h"
#include "decoder/FrameHeader.h"
#include "decoder/Layer3SideInfo.h"
#include "decoder/LayerDecoding.h"
#include "decoder/SubbandFrame.h"

namespace audio {

class Layer3Decoder {
 public:
  Layer3Decoder() { ClearOverlap(); }

  // Forgets the main data held for the frames to come (a restart, or the
  // frames that a gap in the stream took).
  void ClearReservoir() { reservoir_.Clear(); }
  // Forgets the IMDCT overlap, as after a gap in the stream.
  void ClearOverlap();

  // Decodes the rest of a frame of `frameBytes` bytes (its header and CRC
  // already read) from `input` into the slots of `frame`, for the channels
  // of `plan`; `mixToMono` is the decoder's mono mix. With `frame` null it
  // only parses, and fills the reservoir as decoding would. Returns the
  // samples per channel, kFrameCutShort, kSkipFrame or kDamagedFrame.
  i32 Decode(FrameDataInput& input, const FrameHeader& header, u32 frameBytes,
             const ChannelPlan& plan, bool mixToMono, SubbandFrame* frame);

 private:
  // With the mono mix, the one synthesis filter carries the mean of the
  // channels, and so must the IMDCT overlap that goes on when the stream
  // changes between stereo and mono frames: a mono frame after stereo ones
  // continues the mean of both overlaps, a stereo frame after mono ones
  // starts both channels from the mono overlap.
  void CarryOverlapAcrossModeChange(int channels);

  Layer3SideInfo sideInfo_;
  BitReservoir reservoir_;
  // IMDCT overlap of the previous granule, per channel, subband and line.
  double overlap_[SubbandFrame::kMaxChannels][32][18];
  int overlapChannels_ = 0;  // channels of the last granule through the IMDCT
};

}  // namespace audio
