#include "decoder/HybridFilter.h"

#include <cmath>
#include <cstring>

#include "decoder/DecoderKernels.h"

namespace audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct HybridTables {
  double cs[8];
  double ca[8];
  // Windows by block type 0-3, with the frequency inversion of odd subbands
  // (negated odd outputs) folded into a second copy.
  double window[2][4][36];
  // 18-point DCT-IV, cos(pi / 72 (2j + 1)(2m + 1)), indexed [m][j] so that
  // the sums of all j advance together, each still in ascending m. The
  // long-block IMDCT (the longSubband kernel) is this DCT up to sign: its
  // 36 cosine rows cos(pi / 72 (2k + 1 + 18)(2m + 1)) are y[k + 9] (k < 9),
  // -y[26 - k] (k < 27) and -y[k - 27].
  double dct18[18][18];
  // Short IMDCT: cos(pi / 24 (2i + 1 + 6)(2m + 1)).
  double short12[12][6];
  // dct18 and the long windows one subband per lane (LongSubbandTables).
  double dctLanes[18][18][4];
  double windowLanes[4][36][4];
  LongSubbandTables longTables[4];
  // The long IMDCT of 18 zeros: every y sums to +0 whatever the zeros'
  // signs, so raw[k] is window[k] * +0 (k < 9) or window[k] * -0.
  double zeroRaw[2][4][36];

  HybridTables() {
    constexpr double kC[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      const double root = std::sqrt(1.0 + kC[i] * kC[i]);
      cs[i] = 1.0 / root;
      ca[i] = kC[i] / root;
    }
    double w[4][36];
    for (int k = 0; k < 36; ++k) w[0][k] = std::sin(kPi / 36.0 * (k + 0.5));
    for (int k = 0; k < 36; ++k) {
      if (k < 18) {
        w[1][k] = w[0][k];
      } else if (k < 24) {
        w[1][k] = 1.0;
      } else if (k < 30) {
        w[1][k] = std::sin(kPi / 12.0 * (k - 18 + 0.5));
      } else {
        w[1][k] = 0.0;
      }
      if (k < 6) {
        w[3][k] = 0.0;
      } else if (k < 12) {
        w[3][k] = std::sin(kPi / 12.0 * (k - 6 + 0.5));
      } else if (k < 18) {
        w[3][k] = 1.0;
      } else {
        w[3][k] = w[0][k];
      }
      w[2][k] = k < 12 ? std::sin(kPi / 12.0 * (k + 0.5)) : 0.0;
    }
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 36; ++k) {
        window[0][t][k] = w[t][k];
        window[1][t][k] = (k & 1) ? -w[t][k] : w[t][k];
      }
    }
    for (int j = 0; j < 18; ++j) {
      for (int m = 0; m < 18; ++m) dct18[m][j] = std::cos(kPi / 72.0 * (2 * j + 1) * (2 * m + 1));
    }
    for (int i = 0; i < 12; ++i) {
      for (int m = 0; m < 6; ++m)
        short12[i][m] = std::cos(kPi / 24.0 * (2 * i + 1 + 6) * (2 * m + 1));
    }
    for (int m = 0; m < 18; ++m) {
      for (int j = 0; j < 18; ++j) {
        for (int l = 0; l < 4; ++l) dctLanes[m][j][l] = dct18[m][j];
      }
    }
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 36; ++k) {
        for (int l = 0; l < 4; ++l) {
          const double value = window[l & 1][t][k];
          windowLanes[t][k][l] = k < 9 ? value : -value;
        }
      }
      longTables[t] = {dct18, {window[0][t], window[1][t]}, dctLanes, windowLanes[t]};
    }
    const double zero = 0.0;
    for (int p = 0; p < 2; ++p) {
      for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 36; ++k) zeroRaw[p][t][k] = window[p][t][k] * (k < 9 ? zero : -zero);
      }
    }
  }
};

const HybridTables& Tables() {
  static const HybridTables tables;
  return tables;
}

// The butterflies of the boundaries below `active`: those above join two
// subbands of zeros, which stay zeros (of some sign), and subbands of zeros
// give the same bits whatever their signs.
void AliasReduce(const HybridTables& t, const GranuleInfo& gi, double* values, int active,
                 const DecoderKernelTable& kernels) {
  int boundaries;
  if (gi.blockType == 2) {
    if (!gi.mixedBlock) return;
    boundaries = 1;
  } else {
    boundaries = gi.maxSubband - 1;
  }
  if (boundaries > active) boundaries = active;
  if (boundaries > 0) kernels.aliasReduce(t.cs, t.ca, values, boundaries);
}

// Three 12-point IMDCTs over the interleaved windows (line w + 3m is
// frequency m of window w), overlapped at 6 + 6w.
void ShortImdct(const HybridTables& t, const double* in, const double* window, double* raw) {
  for (int k = 0; k < 36; ++k) raw[k] = 0.0;
  for (int w = 0; w < 3; ++w) {
    for (int i = 0; i < 12; ++i) {
      const double* c = t.short12[i];
      double sum = 0.0;
      for (int m = 0; m < 6; ++m) sum += in[w + 3 * m] * c[m];
      raw[6 + 6 * w + i] += window[i] * sum;
    }
  }
}

// True when the 18 values of a subband are all zeros (of either sign):
// their bits but the sign's, ORed together, in a few vector operations.
bool AllZero(const double* in) {
  u64 bits = 0;
  for (int m = 0; m < 18; ++m) {
    u64 value;
    std::memcpy(&value, in + m, sizeof value);
    bits |= value << 1;
  }
  return bits == 0;
}

void FilterGranule(const GranuleInfo& gi, double* values, double (*overlap)[18], double (*rows)[32],
                   const DecoderKernelTable& kernels) {
  const HybridTables& t = Tables();
  const int maxb = gi.maxSubband < 32 ? gi.maxSubband : 32;
  // The subbands from `active` to maxb hold only zeros (the bands up to
  // maxb often end in a run of them); their long IMDCT is zeroRaw. The
  // butterflies reach one subband further up.
  int active = maxb;
  while (active > 0 && AllZero(values + 18 * (active - 1))) --active;
  AliasReduce(t, gi, values, active, kernels);
  if (active < maxb) {
    ++active;
    while (active > 0 && AllZero(values + 18 * (active - 1))) --active;
  }
  const auto typeOf = [&gi](int s) {
    return gi.mixedBlock && s < 2 ? 0 : static_cast<int>(gi.blockType & 3);
  };
  for (int s = 0; s < 32; ++s) {
    double* carry = overlap[s];
    // Four long subbands of one type at once, from an even one, so that
    // the windows alternate from the even subband's.
    if ((s & 1) == 0 && s + 4 <= active && typeOf(s) != 2 && typeOf(s) == typeOf(s + 3)) {
      kernels.longSubbands4(t.longTables[typeOf(s)], values + 18 * s, overlap + s, rows, s);
      s += 3;
      continue;
    }
    if (s >= maxb) {
      for (int r = 0; r < 18; ++r) {
        rows[r][s] = carry[r];
        carry[r] = 0.0;
      }
      continue;
    }
    const int type = typeOf(s);
    // Odd subbands are frequency-inverted: their odd outputs change sign. The
    // short windows' sign pattern follows the 12-point index i, as the
    // inversion of output 6 + 6w + i has the parity of i.
    const double* window = t.window[s & 1][type];
    if (type != 2 && s >= active) {
      const double* raw = t.zeroRaw[s & 1][type];
      for (int r = 0; r < 18; ++r) {
        rows[r][s] = raw[r] + carry[r];
        carry[r] = raw[18 + r];
      }
      continue;
    }
    if (type != 2) {
      kernels.longSubband(t.dct18, values + 18 * s, window, carry, rows, s);
      continue;
    }
    double raw[36];
    ShortImdct(t, values + 18 * s, window, raw);
    for (int r = 0; r < 18; ++r) {
      rows[r][s] = raw[r] + carry[r];
      carry[r] = raw[18 + r];
    }
  }
}

}  // namespace

void HybridFilter(const GranuleInfo& gi, double* values, double (*overlap)[18],
                  double (*rows)[32]) {
  FilterGranule(gi, values, overlap, rows, ActiveDecoderKernels());
}

void HybridFilterBaseline(const GranuleInfo& gi, double* values, double (*overlap)[18],
                          double (*rows)[32]) {
  FilterGranule(gi, values, overlap, rows, DecoderKernels(KernelSet::kBaseline));
}

}  // namespace audio
