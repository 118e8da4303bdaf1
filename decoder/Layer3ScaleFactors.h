// Reading the scale factors of one granule and channel of a Layer III frame.
#pragma once

#include "core/Types.h"
#include "decoder/FrameHeader.h"
#include "decoder/Layer3SideInfo.h"

namespace audio {

class BitReservoir;

// Per channel: long blocks use entries 0-21, short blocks 3 * band + window,
// mixed blocks the long bands first, then the short bands from band 3.
constexpr int kScaleFactorStoreSize = 39;

// How an MPEG-2 or MPEG-2.5 granule codes its scale factors: four partitions
// of `count` values, each value `slen` bits wide.
struct Mpeg2ScaleFactorLayout {
  u8 slen[4];
  u8 count[4];
  bool preflag;
};

// `intensityChannel`: channel 1 of a frame with intensity stereo on, whose
// scale factors are intensity positions and use their own tables.
Mpeg2ScaleFactorLayout GetMpeg2ScaleFactorLayout(const GranuleInfo& granuleInfo,
                                                 bool intensityChannel);

// Reads the scale factors of `granule`, `channel` from the reservoir into
// `store` (which keeps granule 0's values for the groups that scfsi reuses in
// granule 1). Sets the granule's preflag under MPEG-2. Returns the bits used.
u32 ReadLayer3ScaleFactors(BitReservoir& reservoir, const FrameHeader& header,
                           const Layer3SideInfo& sideInfo, int granule, int channel,
                           GranuleInfo* granuleInfo, u8* store);

}  // namespace audio
