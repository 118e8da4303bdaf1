// The AVX forms of the decoder's kernels, for x86-64 processors that have
// it. Each adds the same terms in the same order as its baseline form, with
// products and additions kept apart (no FMA): the wider registers only take
// fewer instructions.
#include "decoder/DecoderKernels.h"

#if AUDIO_AVX_DISPATCH
#include <immintrin.h>

#include "decoder/SubbandDct.h"

namespace audio::kernels {
namespace {

// All 32 window sums at once in eight registers: eight independent chains
// of additions. Named registers rather than an array, which the compiler
// would keep in memory, a store and a load on every addition's path; inlined,
// so that the caller takes the sums from the registers.
AUDIO_TARGET_AVX AUDIO_ALWAYS_INLINE void SumTaps(const double* const* rows, const double* d,
                                                  __m256d* out) {
  __m256d s0 = _mm256_setzero_pd();
  __m256d s1 = _mm256_setzero_pd();
  __m256d s2 = _mm256_setzero_pd();
  __m256d s3 = _mm256_setzero_pd();
  __m256d s4 = _mm256_setzero_pd();
  __m256d s5 = _mm256_setzero_pd();
  __m256d s6 = _mm256_setzero_pd();
  __m256d s7 = _mm256_setzero_pd();
  for (int i = 0; i < 16; ++i) {
    const double* h = rows[i];
    const double* w = d + 32 * i;
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(w), _mm256_loadu_pd(h)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(w + 4), _mm256_loadu_pd(h + 4)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_loadu_pd(w + 8), _mm256_loadu_pd(h + 8)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_loadu_pd(w + 12), _mm256_loadu_pd(h + 12)));
    s4 = _mm256_add_pd(s4, _mm256_mul_pd(_mm256_loadu_pd(w + 16), _mm256_loadu_pd(h + 16)));
    s5 = _mm256_add_pd(s5, _mm256_mul_pd(_mm256_loadu_pd(w + 20), _mm256_loadu_pd(h + 20)));
    s6 = _mm256_add_pd(s6, _mm256_mul_pd(_mm256_loadu_pd(w + 24), _mm256_loadu_pd(h + 24)));
    s7 = _mm256_add_pd(s7, _mm256_mul_pd(_mm256_loadu_pd(w + 28), _mm256_loadu_pd(h + 28)));
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
  out[4] = s4;
  out[5] = s5;
  out[6] = s6;
  out[7] = s7;
}

AUDIO_TARGET_AVX void SumWindowTapsAvx(const double* const* rows, const double* d, double* sums) {
  __m256d s[8];
  SumTaps(rows, d, s);
  for (int k = 0; k < 8; ++k) _mm256_storeu_pd(sums + 4 * k, s[k]);
}

// Columns of a 4 x 4 block of doubles in memory, c[k] = (p0[k], p1[k],
// p2[k], p3[k]), and back. Built from 128-bit loads, inserts, extracts and
// stores: on the first Zen processors a lane-crossing permute costs several
// times as much as an insert.
AUDIO_TARGET_AVX inline __m256d LoadHalves(const double* low, const double* high) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}

AUDIO_TARGET_AVX inline void LoadColumns4(const double* p0, const double* p1, const double* p2,
                                          const double* p3, __m256d* c) {
  const __m256d a = LoadHalves(p0, p2);          // p0[0] p0[1] p2[0] p2[1]
  const __m256d b = LoadHalves(p1, p3);          // p1[0] p1[1] p3[0] p3[1]
  const __m256d e = LoadHalves(p0 + 2, p2 + 2);  // p0[2] p0[3] p2[2] p2[3]
  const __m256d f = LoadHalves(p1 + 2, p3 + 2);  // p1[2] p1[3] p3[2] p3[3]
  c[0] = _mm256_unpacklo_pd(a, b);
  c[1] = _mm256_unpackhi_pd(a, b);
  c[2] = _mm256_unpacklo_pd(e, f);
  c[3] = _mm256_unpackhi_pd(e, f);
}

AUDIO_TARGET_AVX inline void StoreColumns4(const __m256d* c, double* p0, double* p1, double* p2,
                                           double* p3) {
  const __m256d a = _mm256_unpacklo_pd(c[0], c[1]);  // p0[0] p0[1] p2[0] p2[1]
  const __m256d b = _mm256_unpackhi_pd(c[0], c[1]);  // p1[0] p1[1] p3[0] p3[1]
  const __m256d e = _mm256_unpacklo_pd(c[2], c[3]);  // p0[2] p0[3] p2[2] p2[3]
  const __m256d f = _mm256_unpackhi_pd(c[2], c[3]);  // p1[2] p1[3] p3[2] p3[3]
  _mm_storeu_pd(p0, _mm256_castpd256_pd128(a));
  _mm_storeu_pd(p0 + 2, _mm256_castpd256_pd128(e));
  _mm_storeu_pd(p1, _mm256_castpd256_pd128(b));
  _mm_storeu_pd(p1 + 2, _mm256_castpd256_pd128(f));
  _mm_storeu_pd(p2, _mm256_extractf128_pd(a, 1));
  _mm_storeu_pd(p2 + 2, _mm256_extractf128_pd(e, 1));
  _mm_storeu_pd(p3, _mm256_extractf128_pd(b, 1));
  _mm_storeu_pd(p3 + 2, _mm256_extractf128_pd(f, 1));
}

// p[3], p[2], p[1], p[0], and the inverse store.
AUDIO_TARGET_AVX inline __m256d LoadReversed(const double* p) {
  return _mm256_permute_pd(LoadHalves(p + 2, p), 0x5);
}

AUDIO_TARGET_AVX inline void StoreReversed(double* p, __m256d v) {
  const __m256d swapped = _mm256_permute_pd(v, 0x5);
  _mm_storeu_pd(p, _mm256_extractf128_pd(swapped, 1));
  _mm_storeu_pd(p + 2, _mm256_castpd256_pd128(swapped));
}

// Four slots side by side, one per lane; the slots left over take the
// baseline form, which gives the same bits.
AUDIO_TARGET_AVX void SubbandDctAvx(const double (*slots)[32], int count, double (*out)[32]) {
  const SubbandDctFactors& factors = SubbandDctFactors::Get();
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    __m256d in[32];
    for (int k = 0; k < 32; k += 4) {
      LoadColumns4(&slots[t][k], &slots[t + 1][k], &slots[t + 2][k], &slots[t + 3][k], in + k);
    }
    __m256d c[32];
    SubbandDct<32>(in, c, factors);
    for (int j = 0; j < 32; j += 4) {
      StoreColumns4(c + j, &out[t][j], &out[t + 1][j], &out[t + 2][j], &out[t + 3][j]);
    }
  }
  if (t < count) SubbandDctBaseline(slots + t, count - t, out + t);
}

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

// The window step of the slots, four history values at a time: the reversed
// runs by a swap of the halves and of the pairs, the negation by the sign
// bit. The sums are clipped and narrowed straight from the registers; vminpd
// and vmaxpd choose as minpd and maxpd do, so NaN still becomes -1.
AUDIO_TARGET_AVX void WindowSlotsAvx(const double (*dcts)[32], int count, double* history,
                                     u32* offset, const double* d, float* out) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d minusOne = _mm256_set1_pd(-1.0);
  for (int t = 0; t < count; ++t, out += 32) {
    const double* c = dcts[t];
    *offset = (*offset - 64) & 1023;
    double* v = history + *offset;
    for (int i = 0; i < 16; i += 4) _mm256_storeu_pd(v + i, _mm256_loadu_pd(c + 16 + i));
    // v[16..19] = 0, -c[31], -c[30], -c[29].
    _mm_storeu_pd(v + 16, _mm_set_pd(-c[31], 0.0));
    _mm_storeu_pd(v + 18, _mm_xor_pd(_mm_shuffle_pd(_mm_loadu_pd(c + 29), _mm_loadu_pd(c + 29), 1),
                                     _mm256_castpd256_pd128(sign)));
    // v[i..i + 3] = -c[48 - i], ..., -c[45 - i].
    for (int i = 20; i < 48; i += 4) {
      _mm256_storeu_pd(v + i, _mm256_xor_pd(LoadReversed(c + 45 - i), sign));
    }
    for (int i = 48; i < 64; i += 4) {
      _mm256_storeu_pd(v + i, _mm256_xor_pd(_mm256_loadu_pd(c + i - 48), sign));
    }
    const double* rows[16];
    TapRows(history, *offset, rows);
    __m256d s[8];
    SumTaps(rows, d, s);
    for (int k = 0; k < 8; ++k) {
      const __m256d clipped = _mm256_max_pd(_mm256_min_pd(one, s[k]), minusOne);
      _mm_storeu_ps(out + 4 * k, _mm256_cvtpd_ps(clipped));
    }
  }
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

// The long subband four lanes wide. Every y[j] adds its terms over ascending
// m, and every output is one product of the window and a signed y plus the
// carry, as in the baseline; the 18 values of y stay in registers, where a
// pass through memory would stall on loads that straddle two wide stores.
AUDIO_TARGET_AVX void LongSubbandAvx(const double (*dct18)[18], const double* in,
                                     const double* window, double* carry, double (*rows)[32],
                                     int s) {
  __m256d y0 = _mm256_setzero_pd();  // y[0..3]
  __m256d y1 = _mm256_setzero_pd();  // y[4..7]
  __m256d y2 = _mm256_setzero_pd();  // y[8..11]
  __m256d y3 = _mm256_setzero_pd();  // y[12..15]
  __m128d y4 = _mm_setzero_pd();     // y[16..17]
  for (int m = 0; m < 18; ++m) {
    const __m256d x = _mm256_set1_pd(in[m]);
    const double* c = dct18[m];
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

// Lanes 0 and 1 of a, b, c, d (each two doubles) as (a0 b0 c0 d0) and
// (a1 b1 c1 d1).
AUDIO_TARGET_AVX inline void TransposePairs(__m128d a, __m128d b, __m128d c, __m128d d,
                                            __m256d* first, __m256d* second) {
  const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(a), c, 1);
  const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(b), d, 1);
  *first = _mm256_unpacklo_pd(ac, bd);
  *second = _mm256_unpackhi_pd(ac, bd);
}

// Four long subbands side by side, subband s + l in lane l: each lane takes
// the scalar form's products and sums in its order, and the outputs of a
// row are adjacent, one store for four subbands instead of four. The
// windows carry the sign of the y they multiply: w * -y and -w * y are the
// same product.
AUDIO_TARGET_AVX void LongSubbands4Avx(const LongSubbandTables& tables, const double* in,
                                       double (*carry)[18], double (*rows)[32], int s) {
  // x[m] = value m of the four subbands.
  __m256d x[18];
  for (int m = 0; m < 16; m += 4)
    LoadColumns4(in + m, in + 18 + m, in + 36 + m, in + 54 + m, x + m);
  TransposePairs(_mm_loadu_pd(in + 16), _mm_loadu_pd(in + 34), _mm_loadu_pd(in + 52),
                 _mm_loadu_pd(in + 70), &x[16], &x[17]);

  // y[j], nine sums at a time in registers, each over ascending m.
  __m256d y[18];
  for (int h = 0; h < 18; h += 9) {
    __m256d a0 = _mm256_setzero_pd();
    __m256d a1 = _mm256_setzero_pd();
    __m256d a2 = _mm256_setzero_pd();
    __m256d a3 = _mm256_setzero_pd();
    __m256d a4 = _mm256_setzero_pd();
    __m256d a5 = _mm256_setzero_pd();
    __m256d a6 = _mm256_setzero_pd();
    __m256d a7 = _mm256_setzero_pd();
    __m256d a8 = _mm256_setzero_pd();
    for (int m = 0; m < 18; ++m) {
      const __m256d v = x[m];
      const double(*c)[4] = tables.dctLanes[m] + h;
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(v, _mm256_loadu_pd(c[0])));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(v, _mm256_loadu_pd(c[1])));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(v, _mm256_loadu_pd(c[2])));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(v, _mm256_loadu_pd(c[3])));
      a4 = _mm256_add_pd(a4, _mm256_mul_pd(v, _mm256_loadu_pd(c[4])));
      a5 = _mm256_add_pd(a5, _mm256_mul_pd(v, _mm256_loadu_pd(c[5])));
      a6 = _mm256_add_pd(a6, _mm256_mul_pd(v, _mm256_loadu_pd(c[6])));
      a7 = _mm256_add_pd(a7, _mm256_mul_pd(v, _mm256_loadu_pd(c[7])));
      a8 = _mm256_add_pd(a8, _mm256_mul_pd(v, _mm256_loadu_pd(c[8])));
    }
    y[h] = a0;
    y[h + 1] = a1;
    y[h + 2] = a2;
    y[h + 3] = a3;
    y[h + 4] = a4;
    y[h + 5] = a5;
    y[h + 6] = a6;
    y[h + 7] = a7;
    y[h + 8] = a8;
  }

  // The carries in, one row per register.
  __m256d in18[18];
  for (int r = 0; r < 16; r += 4) {
    LoadColumns4(carry[0] + r, carry[1] + r, carry[2] + r, carry[3] + r, in18 + r);
  }
  TransposePairs(_mm_loadu_pd(carry[0] + 16), _mm_loadu_pd(carry[1] + 16),
                 _mm_loadu_pd(carry[2] + 16), _mm_loadu_pd(carry[3] + 16), &in18[16], &in18[17]);

  // raw[k] = window[k] * y[k + 9] (k < 9), * -y[26 - k] (k < 27), * -y[k - 27].
  const double(*w)[4] = tables.windowLanes;
  for (int k = 0; k < 9; ++k) {
    const __m256d raw = _mm256_mul_pd(_mm256_loadu_pd(w[k]), y[k + 9]);
    _mm256_storeu_pd(&rows[k][s], _mm256_add_pd(raw, in18[k]));
  }
  for (int k = 9; k < 18; ++k) {
    const __m256d raw = _mm256_mul_pd(_mm256_loadu_pd(w[k]), y[26 - k]);
    _mm256_storeu_pd(&rows[k][s], _mm256_add_pd(raw, in18[k]));
  }
  __m256d out[18];
  for (int k = 18; k < 27; ++k) out[k - 18] = _mm256_mul_pd(_mm256_loadu_pd(w[k]), y[26 - k]);
  for (int k = 27; k < 36; ++k) out[k - 18] = _mm256_mul_pd(_mm256_loadu_pd(w[k]), y[k - 27]);

  // The carries out, back into one subband per row.
  for (int r = 0; r < 16; r += 4) {
    StoreColumns4(out + r, carry[0] + r, carry[1] + r, carry[2] + r, carry[3] + r);
  }
  const __m256d low = _mm256_unpacklo_pd(out[16], out[17]);   // lanes 0 and 2
  const __m256d high = _mm256_unpackhi_pd(out[16], out[17]);  // lanes 1 and 3
  _mm_storeu_pd(carry[0] + 16, _mm256_castpd256_pd128(low));
  _mm_storeu_pd(carry[1] + 16, _mm256_castpd256_pd128(high));
  _mm_storeu_pd(carry[2] + 16, _mm256_extractf128_pd(low, 1));
  _mm_storeu_pd(carry[3] + 16, _mm256_extractf128_pd(high, 1));
}

// The butterflies of a boundary four at a time, the lower values loaded and
// stored in reverse.
AUDIO_TARGET_AVX void AliasReduceAvx(const double* cs, const double* ca, double* values,
                                     int boundaries) {
  const __m256d cs0 = _mm256_loadu_pd(cs);
  const __m256d cs1 = _mm256_loadu_pd(cs + 4);
  const __m256d ca0 = _mm256_loadu_pd(ca);
  const __m256d ca1 = _mm256_loadu_pd(ca + 4);
  for (int s = 0; s < boundaries; ++s) {
    double* upper = values + 18 * s + 18;
    double* lower = upper - 4;  // values 17 - i for i < 4, reversed
    for (int half = 0; half < 2; ++half) {
      const __m256d c = half == 0 ? cs0 : cs1;
      const __m256d d = half == 0 ? ca0 : ca1;
      double* low = lower - 4 * half;
      double* up = upper + 4 * half;
      const __m256d a = LoadReversed(low);
      const __m256d b = _mm256_loadu_pd(up);
      const __m256d newLower = _mm256_sub_pd(_mm256_mul_pd(a, c), _mm256_mul_pd(b, d));
      _mm256_storeu_pd(up, _mm256_add_pd(_mm256_mul_pd(b, c), _mm256_mul_pd(a, d)));
      StoreReversed(low, newLower);
    }
  }
}

}  // namespace

void UseWiderDecoderForms(KernelSet set, DecoderKernelTable* table) {
  if (set != KernelSet::kAvx) return;
  table->sumWindowTaps = &SumWindowTapsAvx;
  table->windowSlots = &WindowSlotsAvx;
  table->subbandDct = &SubbandDctAvx;
  table->longSubband = &LongSubbandAvx;
  table->longSubbands4 = &LongSubbands4Avx;
  table->aliasReduce = &AliasReduceAvx;
}

}  // namespace audio::kernels

#endif  // AUDIO_AVX_DISPATCH
