// Joint stereo of Layer III: mid/side and intensity stereo.
#pragma once

#include "core/Types.h"
#include "decoder/FrameHeader.h"
#include "decoder/Layer3SideInfo.h"

namespace audio {

struct Layer3Tables;

// Rebuilds left and right from the decoded values of both channels of one
// granule of a two-channel frame. `rightStore` holds channel 1's scale
// factors, which are its intensity positions. Equalises the maxSubband of the
// two granule infos when anything was done.
void ProcessLayer3Stereo(const FrameHeader& header, const Layer3Tables& tables,
                         const u8* rightStore, GranuleInfo* left, GranuleInfo* right,
                         double* leftValues, double* rightValues);

}  // namespace audio
