/*
 * Reads a Layer III frame's side information field by field in stream order into Layer3SideInfo.
 * MPEG-1 has scfsi and two granules; MPEG-2 and 2.5 have one granule and a 9-bit
 * scalefac_compress. The byte helpers give the side-information size and the main-data length.
 */
#include "decoder/Layer3SideInfo.h"

#include "decoder/FrameDataInput.h"
#include "decoder/Layer3Tables.h"

namespace audio {

i32 Layer3SideInfoBytes(const FrameHeader& header) {
  if (header.IsMpeg1()) return header.channels == 1 ? 17 : 32;
  return header.channels == 1 ? 9 : 17;
}

i32 Layer3MainDataBytes(const FrameHeader& header) {
  // A free-format frame's length is not known here: 0.
  i32 n = static_cast<i32>(header.FrameBytes());
  // The 4 is the header. For example, a 417-byte MPEG-1 stereo frame with CRC leaves 417 - 4 - 32
  // - 2 = 379 bytes; a free-format frame (0 bytes) comes out negative.
  n -= 4 + Layer3SideInfoBytes(header);
  if (header.crcPresent) n -= 2;
  return n;
}

bool ReadLayer3SideInfo(FrameDataInput& input, const FrameHeader& header, const BandLayout& bands,
                        Layer3SideInfo* sideInfo) {
  Layer3SideInfo& si = *sideInfo;
  const bool mpeg1 = header.IsMpeg1();
  const int channels = header.channels;
  const auto bits = [&input](int n) { return input.ReadBits(n); };

  // Each bits() call takes the next field, so the order of these reads must follow the bitstream
  // exactly.
  si.mainDataBegin = bits(mpeg1 ? 9 : 8);
  si.privateBits = bits(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
  if (mpeg1) {
    for (int ch = 0; ch < channels; ++ch) {
      for (int g = 0; g < 4; ++g) si.scfsi[ch][g] = bits(1);
    }
  }

  const int granules = mpeg1 ? 2 : 1;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      GranuleInfo& gi = si.granule[gr][ch];
      gi.part2_3_length = bits(12);
      gi.bigValues = bits(9);
      if (gi.bigValues > 288) return false;
      gi.gain = -static_cast<i32>(bits(8)) + (header.midSide ? 2 : 0);
      gi.scalefacCompress = bits(mpeg1 ? 4 : 9);
      if (bits(1) != 0) {
        gi.blockType = bits(2);
        if (gi.blockType == 0) return false;
        gi.mixedBlock = bits(1) != 0;
        gi.tableSelect[0] = bits(5);
        gi.tableSelect[1] = bits(5);
        gi.tableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) gi.windowGain[w] = gi.gain + 8 * static_cast<i32>(bits(3));
        if (mpeg1) {
          gi.region1Start = 18;
        } else {
          gi.region1Start = gi.blockType == 2 ? 18 : 27;
          if (header.sampleRateIndex == 8) gi.region1Start *= 2;
        }
        // A region 2 start of 288 pairs leaves no pairs for region 2: every big value falls in
        // regions 0 and 1.
        gi.region2Start = 288;
      } else {
        gi.blockType = 0;
        gi.mixedBlock = false;
        for (int r = 0; r < 3; ++r) gi.tableSelect[r] = bits(5);
        const u32 region0Count = bits(4);
        const u32 region1Count = bits(3);
        // Counts that point past the last band (no conforming stream has
        // them) end the region at the top of the spectrum.
        const u32 end1 = region0Count + 1;
        u32 end2 = region0Count + region1Count + 2;
        if (end2 > kLongBands) end2 = kLongBands;
        // Band starts are in lines and halved to pairs. With region0Count 7 and region1Count 3,
        // region 1 starts at longStart[8] / 2 and region 2 at longStart[12] / 2.
        gi.region1Start = bands.longStart[end1] / 2u;
        gi.region2Start = bands.longStart[end2] / 2u;
      }
      // MPEG-2 carries no preflag bit; reading the scale factors sets it later.
      gi.preflag = mpeg1 ? bits(1) : 0;
      gi.scalefacScale = bits(1);
      gi.count1TableSelect = bits(1);
    }
  }
  return true;
}

}  // namespace audio
