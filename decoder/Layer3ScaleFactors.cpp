/*
 * Reads one granule and channel's Layer III scale factors from the bit reservoir into a flat byte
 * store and returns the number of reservoir bits they took. The MPEG-1 path takes two widths from
 * scalefac_compress and, in granule 1, skips the scfsi groups that reuse granule 0's values. The
 * other path gets four widths and partition counts from GetMpeg2ScaleFactorLayout and writes the
 * layout's preflag back into the granule info. GetMpeg2ScaleFactorLayout is public, so its width
 * and count split can also be used on its own.
 */
#include "decoder/Layer3ScaleFactors.h"

#include <cstring>

#include "decoder/BitReservoir.h"

namespace audio {
namespace {

// (slen1, slen2) by scalefac_compress.
constexpr u8 kSlen[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {3, 0}, {1, 1}, {1, 2}, {1, 3},
                             {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};

// First band of each scfsi group, and one past the last.
constexpr int kScfsiBands[5] = {0, 6, 11, 16, 21};

// Scale factors per partition, [table][long, short, mixed][partition].
constexpr u8 kPartitionCounts[6][3][4] = {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
                                          {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
                                          {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
                                          {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
                                          {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
                                          {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

u32 ReadMpeg1(BitReservoir& reservoir, const Layer3SideInfo& sideInfo, int granule, int channel,
              const GranuleInfo& gi, u8* store) {
  const u32 start = reservoir.Position();
  const int slen1 = kSlen[gi.scalefacCompress & 15][0];
  const int slen2 = kSlen[gi.scalefacCompress & 15][1];
  if (gi.blockType == 2) {
    int n = 0;
    // A mixed block reads 17 slen1 values instead of 18; either way 18 slen2 values and 3 zeros
    // follow.
    const int first = gi.mixedBlock ? 17 : 18;
    for (int i = 0; i < first; ++i) store[n++] = static_cast<u8>(reservoir.Bits(slen1));
    for (int i = 0; i < 18; ++i) store[n++] = static_cast<u8>(reservoir.Bits(slen2));
    for (int i = 0; i < 3; ++i) store[n++] = 0;
  } else {
    for (int group = 0; group < 4; ++group) {
      // Skipped groups leave the store as granule 0 left it, so the caller must keep the same
      // store across both granules.
      if (granule == 1 && sideInfo.scfsi[channel][group] != 0) continue;
      // Bands 0 to 10 use slen1 and bands 11 to 20 use slen2.
      const int slen = group < 2 ? slen1 : slen2;
      for (int band = kScfsiBands[group]; band < kScfsiBands[group + 1]; ++band) {
        store[band] = static_cast<u8>(reservoir.Bits(slen));
      }
    }
    store[21] = 0;
  }
  // The difference in reservoir position is the scale-factor part of part2_3_length, which
  // spectrum decoding needs.
  return reservoir.Position() - start;
}

u32 ReadMpeg2(BitReservoir& reservoir, const FrameHeader& header, int channel, GranuleInfo* gi,
              u8* store) {
  const u32 start = reservoir.Position();
  // The intensity layout applies only to channel 1 of a frame with intensity stereo.
  const Mpeg2ScaleFactorLayout layout =
      GetMpeg2ScaleFactorLayout(*gi, header.intensity && channel == 1);
  // The granule info is modified here, which is why this path takes it by pointer.
  gi->preflag = layout.preflag ? 1 : 0;
  int n = 0;
  for (int part = 0; part < 4; ++part) {
    // The n limit stops the writes at the store size whatever the counts add up to; the rest is
    // zero-filled.
    for (int i = 0; i < layout.count[part] && n < kScaleFactorStoreSize; ++i) {
      store[n++] = static_cast<u8>(reservoir.Bits(layout.slen[part]));
    }
  }
  while (n < kScaleFactorStoreSize) store[n++] = 0;
  return reservoir.Position() - start;
}

}  // namespace

Mpeg2ScaleFactorLayout GetMpeg2ScaleFactorLayout(const GranuleInfo& gi, bool intensityChannel) {
  // kind picks the column: 0 long, 1 short and 2 mixed.
  const int kind = gi.blockType != 2 ? 0 : (gi.mixedBlock ? 2 : 1);
  const u32 c = gi.scalefacCompress;
  u32 slen[4] = {};
  int table;
  bool preflag = false;
  if (!intensityChannel) {
    if (c < 400) {
      // For example c = 271: c >> 4 = 16 gives widths 3 and 1, and (c >> 2) & 3 and c & 3 both
      // give 3.
      slen[0] = (c >> 4) / 5;
      slen[1] = (c >> 4) % 5;
      slen[2] = (c >> 2) & 3;
      slen[3] = c & 3;
      table = 0;
    } else if (c < 500) {
      const u32 d = c - 400;
      slen[0] = (d >> 2) / 5;
      slen[1] = (d >> 2) % 5;
      slen[2] = d & 3;
      table = 1;
    } else {
      // Codes from 500 up give only two widths and set preflag.
      const u32 d = c - 500;
      slen[0] = d / 3;
      slen[1] = d % 3;
      table = 2;
      preflag = true;
    }
  } else {
    // The low bit is the intensity scale, not part of the widths.
    const u32 h = c >> 1;
    if (h < 180) {
      // For example c = 101 gives h = 50, and the widths are 1, 2 and 2 from table 3.
      slen[0] = h / 36;
      slen[1] = (h % 36) / 6;
      slen[2] = (h % 36) % 6;
      table = 3;
    } else if (h < 244) {
      const u32 d = h - 180;
      slen[0] = (d >> 4) & 3;
      slen[1] = (d >> 2) & 3;
      slen[2] = d & 3;
      table = 4;
    } else {
      const u32 d = h - 244;
      slen[0] = d / 3;
      slen[1] = d % 3;
      table = 5;
    }
  }
  Mpeg2ScaleFactorLayout layout;
  for (int part = 0; part < 4; ++part) {
    layout.slen[part] = static_cast<u8>(slen[part]);
    // The counts come from the row chosen by the branch and the column chosen by the block kind.
    layout.count[part] = kPartitionCounts[table][kind][part];
  }
  layout.preflag = preflag;
  return layout;
}

u32 ReadLayer3ScaleFactors(BitReservoir& reservoir, const FrameHeader& header,
                           const Layer3SideInfo& sideInfo, int granule, int channel,
                           GranuleInfo* granuleInfo, u8* store) {
  // Only the MPEG-1 path reads scfsi and the granule number.
  if (header.IsMpeg1())
    return ReadMpeg1(reservoir, sideInfo, granule, channel, *granuleInfo, store);
  return ReadMpeg2(reservoir, header, channel, granuleInfo, store);
}

}  // namespace audio
