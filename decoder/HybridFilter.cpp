#include "decoder/HybridFilter.h"

#include <cmath>

#include "platform/CpuFeatures.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>
#endif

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
  // the sums of all j advance together, each still in ascending m.
  double dct18[18][18];
  // Short IMDCT: cos(pi / 24 (2i + 1 + 6)(2m + 1)).
  double short12[12][6];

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
  }
};

const HybridTables& Tables() {
  static const HybridTables tables;
  return tables;
}

void AliasReduce(const HybridTables& t, const GranuleInfo& gi, double* values) {
  int boundaries;
  if (gi.blockType == 2) {
    if (!gi.mixedBlock) return;
    boundaries = 1;
  } else {
    boundaries = gi.maxSubband - 1;
  }
  for (int s = 0; s < boundaries; ++s) {
    double* lower = values + 18 * s + 17;
    double* upper = values + 18 * s + 18;
    for (int i = 0; i < 8; ++i) {
      const double a = lower[-i];
      const double b = upper[i];
      lower[-i] = a * t.cs[i] - b * t.ca[i];
      upper[i] = b * t.cs[i] + a * t.ca[i];
    }
  }
}

// raw[k] = window[k] * sum_m in[m] cos(pi / 72 (2k + 1 + 18)(2m + 1)). The
// 36 cosine rows are, up to sign, the 18 rows of a DCT-IV, so that is what is
// computed: y[j] = sum_m in[m] cos(pi / 72 (2j + 1)(2m + 1)), then
// raw[k] = y[k + 9] (k < 9), -y[26 - k] (k < 27), -y[k - 27].
void LongImdct(const HybridTables& t, const double* in, const double* window, double* raw) {
  double y[18] = {};
  for (int m = 0; m < 18; ++m) {
    const double x = in[m];
    const double* c = t.dct18[m];
    for (int j = 0; j < 18; ++j) y[j] += x * c[j];
  }
  for (int k = 0; k < 9; ++k) raw[k] = window[k] * y[k + 9];
  for (int k = 9; k < 27; ++k) raw[k] = window[k] * -y[26 - k];
  for (int k = 27; k < 36; ++k) raw[k] = window[k] * -y[k - 27];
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

// One long-block subband: the IMDCT, its window, and the overlap-add with
// the carry, which takes the second half in its place.
void LongSubband(const HybridTables& t, const double* in, const double* window, double* carry,
                 double (*rows)[32], int s) {
  double raw[36];
  LongImdct(t, in, window, raw);
  for (int r = 0; r < 18; ++r) {
    rows[r][s] = raw[r] + carry[r];
    carry[r] = raw[18 + r];
  }
}

#if AUDIO_AVX_DISPATCH
// y[j + 1] ... y[j + 4] from the registers holding y[j] ... y[j + 3] and
// y[j + 4] ... y[j + 7].
AUDIO_TARGET_AVX inline __m256d NextFour(__m256d low, __m256d high) {
  const __m256d middle = _mm256_permute2f128_pd(low, high, 0x21);
  return _mm256_shuffle_pd(low, middle, 0x5);
}

// The four lanes in reverse order.
AUDIO_TARGET_AVX inline __m256d Reversed(__m256d v) {
  return _mm256_permute_pd(_mm256_permute2f128_pd(v, v, 0x01), 0x5);
}

// Writes lanes 0 to `count` - 1 of `v` into rows[r][s], rows[r + 1][s], ...
AUDIO_TARGET_AVX inline void StoreDown(__m256d v, int count, double (*rows)[32], int r, int s) {
  const __m128d low = _mm256_castpd256_pd128(v);
  const __m128d high = _mm256_extractf128_pd(v, 1);
  _mm_storel_pd(&rows[r][s], low);
  if (count > 1) _mm_storeh_pd(&rows[r + 1][s], low);
  if (count > 2) _mm_storel_pd(&rows[r + 2][s], high);
  if (count > 3) _mm_storeh_pd(&rows[r + 3][s], high);
}

// LongSubband four lanes wide. Every y[j] adds its terms over ascending m,
// and every output is one product of the window and a signed y plus the
// carry, as there; the 18 values of y stay in registers, where a pass
// through memory would stall on loads that straddle two wide stores.
AUDIO_TARGET_AVX void LongSubbandAvx(const HybridTables& t, const double* in, const double* window,
                                     double* carry, double (*rows)[32], int s) {
  __m256d y0 = _mm256_setzero_pd();  // y[0..3]
  __m256d y1 = _mm256_setzero_pd();  // y[4..7]
  __m256d y2 = _mm256_setzero_pd();  // y[8..11]
  __m256d y3 = _mm256_setzero_pd();  // y[12..15]
  __m128d y4 = _mm_setzero_pd();     // y[16..17]
  for (int m = 0; m < 18; ++m) {
    const __m256d x = _mm256_set1_pd(in[m]);
    const double* c = t.dct18[m];
    y0 = _mm256_add_pd(y0, _mm256_mul_pd(x, _mm256_loadu_pd(c)));
    y1 = _mm256_add_pd(y1, _mm256_mul_pd(x, _mm256_loadu_pd(c + 4)));
    y2 = _mm256_add_pd(y2, _mm256_mul_pd(x, _mm256_loadu_pd(c + 8)));
    y3 = _mm256_add_pd(y3, _mm256_mul_pd(x, _mm256_loadu_pd(c + 12)));
    y4 = _mm_add_pd(y4, _mm_mul_pd(_mm256_castpd256_pd128(x), _mm_loadu_pd(c + 16)));
  }
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d y4wide = _mm256_insertf128_pd(_mm256_setzero_pd(), y4, 0);  // y16 y17 0 0
  const double y16 = _mm_cvtsd_f64(y4);
  const double y17 = _mm_cvtsd_f64(_mm_unpackhi_pd(y4, y4));
  const double y8 = _mm256_cvtsd_f64(y2);

  // raw[0..8] = window * y[9..17].
  const __m256d raw0 = _mm256_mul_pd(_mm256_loadu_pd(window), NextFour(y2, y3));
  const __m256d raw4 = _mm256_mul_pd(_mm256_loadu_pd(window + 4), NextFour(y3, y4wide));
  const double raw8 = window[8] * y17;
  // raw[9..26] = window * -y[17..0].
  const double raw9 = window[9] * -y17;
  const double raw10 = window[10] * -y16;
  const __m256d raw11 =
      _mm256_mul_pd(_mm256_loadu_pd(window + 11), _mm256_xor_pd(Reversed(y3), sign));
  const __m256d raw15 =
      _mm256_mul_pd(_mm256_loadu_pd(window + 15), _mm256_xor_pd(Reversed(y2), sign));
  const __m256d raw19 =
      _mm256_mul_pd(_mm256_loadu_pd(window + 19), _mm256_xor_pd(Reversed(y1), sign));
  const __m256d raw23 =
      _mm256_mul_pd(_mm256_loadu_pd(window + 23), _mm256_xor_pd(Reversed(y0), sign));
  // raw[27..35] = window * -y[0..8].
  const __m256d raw27 = _mm256_mul_pd(_mm256_loadu_pd(window + 27), _mm256_xor_pd(y0, sign));
  const __m256d raw31 = _mm256_mul_pd(_mm256_loadu_pd(window + 31), _mm256_xor_pd(y1, sign));
  const double raw35 = window[35] * -y8;

  // Outputs 0 to 17 from the first half and the carry, before the carry
  // takes the second half.
  StoreDown(_mm256_add_pd(raw0, _mm256_loadu_pd(carry)), 4, rows, 0, s);
  StoreDown(_mm256_add_pd(raw4, _mm256_loadu_pd(carry + 4)), 4, rows, 4, s);
  rows[8][s] = raw8 + carry[8];
  rows[9][s] = raw9 + carry[9];
  rows[10][s] = raw10 + carry[10];
  StoreDown(_mm256_add_pd(raw11, _mm256_loadu_pd(carry + 11)), 4, rows, 11, s);
  const __m128d raw15low = _mm256_castpd256_pd128(raw15);
  const __m128d raw15high = _mm256_extractf128_pd(raw15, 1);
  const __m128d out15 = _mm_add_pd(raw15low, _mm_loadu_pd(carry + 15));
  _mm_storel_pd(&rows[15][s], out15);
  _mm_storeh_pd(&rows[16][s], out15);
  rows[17][s] = _mm_cvtsd_f64(raw15high) + carry[17];

  _mm_storeh_pd(carry, raw15high);  // raw[18]
  _mm256_storeu_pd(carry + 1, raw19);
  _mm256_storeu_pd(carry + 5, raw23);
  _mm256_storeu_pd(carry + 9, raw27);
  _mm256_storeu_pd(carry + 13, raw31);
  carry[17] = raw35;
}
#endif

using LongSubbandFunction = void (*)(const HybridTables&, const double*, const double*, double*,
                                     double (*)[32], int);

LongSubbandFunction ChooseLongSubband() {
#if AUDIO_AVX_DISPATCH
  if (platform::CpuHasAvx()) return &LongSubbandAvx;
#endif
  return &LongSubband;
}

void FilterGranule(const GranuleInfo& gi, double* values, double (*overlap)[18], double (*rows)[32],
                   LongSubbandFunction longSubband) {
  const HybridTables& t = Tables();
  AliasReduce(t, gi, values);
  const int maxb = gi.maxSubband < 32 ? gi.maxSubband : 32;
  for (int s = 0; s < 32; ++s) {
    double* carry = overlap[s];
    if (s >= maxb) {
      for (int r = 0; r < 18; ++r) {
        rows[r][s] = carry[r];
        carry[r] = 0.0;
      }
      continue;
    }
    const int type = gi.mixedBlock && s < 2 ? 0 : static_cast<int>(gi.blockType & 3);
    // Odd subbands are frequency-inverted: their odd outputs change sign. The
    // short windows' sign pattern follows the 12-point index i, as the
    // inversion of output 6 + 6w + i has the parity of i.
    const double* window = t.window[s & 1][type];
    if (type != 2) {
      longSubband(t, values + 18 * s, window, carry, rows, s);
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
  static const LongSubbandFunction longSubband = ChooseLongSubband();
  FilterGranule(gi, values, overlap, rows, longSubband);
}

void HybridFilterBaseline(const GranuleInfo& gi, double* values, double (*overlap)[18],
                          double (*rows)[32]) {
  FilterGranule(gi, values, overlap, rows, &LongSubband);
}

}  // namespace audio
