// What a Layer III frame says about its granules before the main data.
#pragma once

#include "core/Types.h"
#include "decoder/FrameHeader.h"

namespace audio {
class FrameDataInput;
struct BandLayout;
}  // namespace audio

namespace audio {

struct GranuleInfo {
  u32 part2_3_length = 0;
  u32 bigValues = 0;
  u32 scalefacCompress = 0;
  u32 blockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
  bool mixedBlock = false;
  u32 tableSelect[3] = {};
  u32 region1Start = 0;  // in pairs of lines
  u32 region2Start = 0;
  u32 preflag = 0;
  u32 scalefacScale = 0;
  u32 count1TableSelect = 0;
  i32 gain = 0;            // -global_gain, +2 under mid/side stereo
  i32 windowGain[3] = {};  // gain + 8 * subblock_gain, short windows
  // Set by the spectral decoding: one past the last band holding a nonzero
  // value per short window and for the long bands, and the count of subbands
  // that the hybrid filter must transform.
  i32 maxBand[3] = {};
  i32 maxBandLong = 0;
  i32 maxSubband = 0;
};

struct Layer3SideInfo {
  u32 mainDataBegin = 0;
  u32 privateBits = 0;
  u32 scfsi[2][4] = {};
  GranuleInfo granule[2][2];  // [granule][channel]
};

// Reads the side information that follows the header (and CRC) of a Layer
// III frame. False when it is invalid (big_values above 288, or a
// window-switched granule with block type 0). The frame's own input (a final
// class) lets its reads of some 60 fields inline.
bool ReadLayer3SideInfo(FrameDataInput& input, const FrameHeader& header, const BandLayout& bands,
                        Layer3SideInfo* sideInfo);

// Bytes of main data that the frame carries after its side information;
// negative for free-format frames.
i32 Layer3MainDataBytes(const FrameHeader& header);

// Size in bytes of the side information.
i32 Layer3SideInfoBytes(const FrameHeader& header);

}  // namespace audio
