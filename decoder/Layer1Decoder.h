// Layer I: bit allocation, scale factors and the samples of 12 slots.
#pragma once

#include "core/Types.h"
#include "decoder/BitStreamInput.h"
#include "decoder/FrameHeader.h"
#include "decoder/LayerDecoding.h"
#include "decoder/SubbandFrame.h"

namespace audio {

// Decodes the rest of a Layer I frame (its header and CRC already read) from
// `input` into the slots of `frame`, for the channels of `plan`. With `frame`
// null it only parses. Returns 384, kFrameCutShort or kDamagedFrame.
i32 DecodeLayer1(BitStreamInput& input, const FrameHeader& header, const ChannelPlan& plan,
                 SubbandFrame* frame);

}  // namespace audio
