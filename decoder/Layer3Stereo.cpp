#include "decoder/Layer3Stereo.h"

#include <cmath>

#include "decoder/Layer3ScaleFactors.h"
#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPositions = 32;
// The MPEG-1 intensity position that marks a band as not intensity coded.
constexpr u8 kMpeg1NoIntensity = 7;

struct IntensityRatios {
  double left[kPositions];
  double right[kPositions];
};

void BuildRatios(const FrameHeader& header, u32 rightScalefacCompress, IntensityRatios* r) {
  if (header.IsMpeg1()) {
    for (int p = 0; p < kPositions; ++p) {
      // MPEG-1 positions are 4-bit; the upper half never occurs but is filled.
      const double t = std::tan((p & 15) * kPi / 12.0);
      r->left[p] = t / (1.0 + t);
      r->right[p] = 1.0 / (1.0 + t);
    }
  } else {
    const double io = std::pow(2.0, -0.25 * ((rightScalefacCompress & 1) + 1));
    r->left[0] = r->right[0] = 1.0;
    for (int p = 1; p < kPositions; ++p) {
      if (p & 1) {
        r->left[p] = std::pow(io, (p + 1) * 0.5);
        r->right[p] = 1.0;
      } else {
        r->left[p] = 1.0;
        r->right[p] = std::pow(io, p * 0.5);
      }
    }
  }
  if (header.midSide) {
    // Mid/side folded 1/sqrt(2) into both gains; intensity-coded lines are
    // rebuilt from the left values alone and need it undone.
    for (int p = 0; p < kPositions; ++p) {
      r->left[p] *= 1.4142135623730951;
      r->right[p] *= 1.4142135623730951;
    }
  }
}

// Channel 1's intensity positions, and per scale-factor store entry the value
// that marks its band as not intensity coded.
struct Positions {
  const u8* store;
  u8 illegal[kScaleFactorStoreSize];
  bool mpeg1;
};

void InitPositions(const FrameHeader& header, const GranuleInfo& rightInfo, const u8* store,
                   Positions* pos) {
  pos->store = store;
  pos->mpeg1 = header.IsMpeg1();
  if (pos->mpeg1) {
    for (u8& v : pos->illegal) v = kMpeg1NoIntensity;
    return;
  }
  // MPEG-2 marks a band with the largest value its partition's width holds,
  // so the mark changes from partition to partition.
  const Mpeg2ScaleFactorLayout layout = GetMpeg2ScaleFactorLayout(rightInfo, true);
  int n = 0;
  for (int part = 0; part < 4; ++part) {
    for (int i = 0; i < layout.count[part] && n < kScaleFactorStoreSize; ++i) {
      pos->illegal[n++] = static_cast<u8>((1u << layout.slen[part]) - 1);
    }
  }
  // Entries that no partition fills are never read as positions.
  while (n < kScaleFactorStoreSize) pos->illegal[n++] = 0;
}

// The position held in store entry `n`; false when its band is not
// intensity coded.
bool BandPosition(const Positions& pos, int n, u32* p) {
  if (pos.store[n] == pos.illegal[n]) return false;
  *p = pos.store[n] & (kPositions - 1);
  return true;
}

// The top band (long band 21, short band 12) carries no position of its own
// and shares that of the band below, entry `below`. Under MPEG-2 it does so
// only when the band below lies in the intensity region too; when that band
// still holds channel 1 values its entry is a scale factor, not a position,
// and the top band is coded with position 0 (both factors 1).
bool TopBandPosition(const Positions& pos, int below, bool belowInRegion, u32* p) {
  if (pos.mpeg1 || belowInRegion) return BandPosition(pos, below, p);
  *p = 0;
  return true;
}

// Applies position `p` to `count` lines from `first`, `step` apart.
void Intensity(const IntensityRatios& r, u32 p, u32 first, u32 count, u32 step, double* left,
               double* right) {
  for (u32 i = 0, line = first; i < count && line < kGranuleLines; ++i, line += step) {
    const double v = left[line];
    left[line] = v * r.left[p];
    right[line] = v * r.right[p];
  }
}

}  // namespace

void ProcessLayer3Stereo(const FrameHeader& header, const Layer3Tables& tables,
                         const u8* rightStore, GranuleInfo* leftInfo, GranuleInfo* rightInfo,
                         double* left, double* right) {
  if (header.channels != 2) return;
  if (header.midSide) {
    for (int i = 0; i < kGranuleLines; ++i) {
      const double m = left[i];
      const double s = right[i];
      left[i] = m + s;
      right[i] = m - s;
    }
  }
  if (header.intensity) {
    IntensityRatios r;
    BuildRatios(header, rightInfo->scalefacCompress, &r);
    Positions pos;
    InitPositions(header, *rightInfo, rightStore, &pos);
    const BandLayout& bands = tables.bands[header.sampleRateIndex];
    const int mixedLong = tables.maps[header.sampleRateIndex].mixedLongBands;
    const GranuleInfo& gi = *rightInfo;
    int longEnd = 0;  // long bands from maxBandLong up to this one are processed
    if (gi.blockType == 2) {
      const bool mixed = gi.mixedBlock;
      for (int w = 0; w < 3; ++w) {
        for (int b = gi.maxBand[w]; b < kShortBands; ++b) {
          const int positionBand = b < 11 ? b : 11;
          const int index = mixed ? mixedLong + 3 * (positionBand - 3) + w : 3 * positionBand + w;
          if (index < 0 || index >= kScaleFactorStoreSize) continue;
          u32 p;
          const bool coded = b < kShortBands - 1
                                 ? BandPosition(pos, index, &p)
                                 : TopBandPosition(pos, index, gi.maxBand[w] < kShortBands - 1, &p);
          if (coded) Intensity(r, p, bands.shortStart[b] + w, bands.shortWidth[b], 3, left, right);
        }
      }
      if (mixed && gi.maxBand[0] <= 3 && gi.maxBand[1] <= 3 && gi.maxBand[2] <= 3) {
        longEnd = mixedLong;
      }
    } else {
      longEnd = kLongBands - 1;
    }
    u32 line = gi.maxBandLong < kLongBands ? bands.longStart[gi.maxBandLong] : kGranuleLines;
    for (int b = gi.maxBandLong; b < longEnd; ++b) {
      u32 p;
      if (BandPosition(pos, b, &p)) Intensity(r, p, line, bands.longWidth[b], 1, left, right);
      line += bands.longWidth[b];
    }
    if (gi.blockType != 2 && gi.maxBandLong <= kLongBands - 1) {
      u32 p;
      if (TopBandPosition(pos, kLongBands - 2, gi.maxBandLong < kLongBands - 1, &p)) {
        Intensity(r, p, line, bands.longWidth[kLongBands - 1], 1, left, right);
      }
    }
  }
  if (header.midSide || header.intensity) {
    const i32 maxb =
        leftInfo->maxSubband > rightInfo->maxSubband ? leftInfo->maxSubband : rightInfo->maxSubband;
    leftInfo->maxSubband = maxb;
    rightInfo->maxSubband = maxb;
  }
}

}  // namespace audio
