#include "decoder/Layer3Stereo.h"

#include <cmath>

#include "decoder/Layer3Tables.h"

namespace audio {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPositions = 32;
// The intensity position that marks a band as not intensity coded.
constexpr u32 kNoIntensity = 7;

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

// Applies position `p` to `count` lines from `first`, `step` apart.
void Intensity(const IntensityRatios& r, u32 p, u32 first, u32 count, u32 step, double* left,
               double* right) {
  if (p == kNoIntensity) return;
  p &= kPositions - 1;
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
          if (index < 0 || index >= 39) continue;
          Intensity(r, rightStore[index], bands.shortStart[b] + w, bands.shortWidth[b], 3, left,
                    right);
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
      Intensity(r, rightStore[b], line, bands.longWidth[b], 1, left, right);
      line += bands.longWidth[b];
    }
    if (gi.blockType != 2 && gi.maxBandLong <= kLongBands - 1) {
      // The last band has no position of its own and takes that of band 20.
      Intensity(r, rightStore[20], line, bands.longWidth[21], 1, left, right);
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
