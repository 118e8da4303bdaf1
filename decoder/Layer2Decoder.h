// Layer II: bit allocation by table, scale-factor selection, grouped sample
// codes, three slots per group.
#pragma once

#include "core/Types.h"
#include "decoder/BitStreamInput.h"
#include "decoder/FrameHeader.h"
#include "decoder/Layer2AllocTable.h"
#include "decoder/LayerDecoding.h"
#include "decoder/SubbandFrame.h"

namespace audio {

class Layer2Decoder {
 public:
  // Selects (and builds when it changes) the allocation table for a frame of
  // `header` that is `frameBytes` long; returns its subband limit.
  i32 SelectAllocTable(const FrameHeader& header, u32 frameBytes);

  // Decodes the rest of a frame (its header and CRC already read, its table
  // selected) from `input` into the slots of `frame`, for the channels of
  // `plan`. With `frame` null it only parses. Returns 1152, kFrameCutShort or
  // kDamagedFrame.
  i32 Decode(BitStreamInput& input, const FrameHeader& header, const ChannelPlan& plan,
             SubbandFrame* frame) const;

 private:
  i32 tableId_ = -1;
  i32 tableLimit_ = 0;
  Layer2AllocTable table_;
};

}  // namespace audio
