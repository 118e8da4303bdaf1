// The baseline forms of the decoder's kernels (SSE2 on x86, the 32-bit
// DLL's instruction set and every x86-64 processor's; plain C++ elsewhere)
// and the decoder's table per instruction set. The wider forms in
// DecoderKernelsAvx.cpp give these bits.
#include "decoder/DecoderKernels.h"

#include "decoder/SubbandDct.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {
namespace kernels {

// Eight outputs at a time keep their sums in registers over the 16 taps:
// four independent chains of vector additions hide the latency of each, and
// still fit the eight vector registers of the 32-bit build.
void SumWindowTapsBaseline(const double* const* rows, const double* d, double* sums) {
  constexpr int kGroup = 8;
  for (int j = 0; j < 32; j += kGroup) {
    double s[kGroup] = {};
    for (int i = 0; i < 16; ++i) {
      const double* h = rows[i] + j;
      const double* w = d + 32 * i + j;
      for (int k = 0; k < kGroup; ++k) s[k] += w[k] * h[k];
    }
    for (int k = 0; k < kGroup; ++k) sums[j + k] = s[k];
  }
}

void WindowSlotsBaseline(const double (*dcts)[32], int count, double* history, u32* offset,
                         const double* d, float* out) {
  for (int t = 0; t < count; ++t, out += 32) {
    const double* c = dcts[t];
    *offset = (*offset - 64) & 1023;
    double* v = history + *offset;
    // Negating only flips the sign bit, as the vector form does.
#if defined(__SSE2__)
    const __m128d sign = _mm_set1_pd(-0.0);
    for (int i = 0; i < 16; i += 2) _mm_storeu_pd(v + i, _mm_loadu_pd(c + 16 + i));
    _mm_storeu_pd(v + 16, _mm_set_pd(-c[31], 0.0));
    for (int i = 18; i < 48; i += 2) {
      const __m128d pair = _mm_loadu_pd(c + 47 - i);  // c[47 - i], c[48 - i]
      _mm_storeu_pd(v + i, _mm_xor_pd(_mm_shuffle_pd(pair, pair, 1), sign));
    }
    for (int i = 48; i < 64; i += 2) {
      _mm_storeu_pd(v + i, _mm_xor_pd(_mm_loadu_pd(c + i - 48), sign));
    }
#else
    for (int i = 0; i < 16; ++i) v[i] = c[16 + i];
    v[16] = 0.0;
    for (int i = 17; i < 48; ++i) v[i] = -c[48 - i];
    for (int i = 48; i < 64; ++i) v[i] = -c[i - 48];
#endif
    const double* rows[16];
    TapRows(history, *offset, rows);
    double sums[32];
    SumWindowTapsBaseline(rows, d, sums);
    // Clipped to full scale, NaN to -1: min(1, sum) keeps a NaN, and
    // max(that, -1) turns it into -1. SSE2's minpd and maxpd are exactly
    // (a < b ? a : b) and (a > b ? a : b), so the vector form gives the
    // bytes of the scalar one without its branches.
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d minusOne = _mm_set1_pd(-1.0);
    for (int j = 0; j < 32; j += 4) {
      const __m128d low = _mm_max_pd(_mm_min_pd(one, _mm_loadu_pd(sums + j)), minusOne);
      const __m128d high = _mm_max_pd(_mm_min_pd(one, _mm_loadu_pd(sums + j + 2)), minusOne);
      _mm_storeu_ps(out + j, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
    }
#else
    for (int j = 0; j < 32; ++j) {
      const double upper = 1.0 < sums[j] ? 1.0 : sums[j];
      out[j] = static_cast<float>(upper > -1.0 ? upper : -1.0);
    }
#endif
  }
}

void SubbandDctBaseline(const double (*slots)[32], int count, double (*out)[32]) {
  const SubbandDctFactors& factors = SubbandDctFactors::Get();
  int t = 0;
#if defined(__SSE2__) && defined(__GNUC__)
  // Two slots side by side, one per lane; the vector operators are the
  // compiler's own on __m128d.
  for (; t + 2 <= count; t += 2) {
    __m128d in[32];
    for (int k = 0; k < 32; k += 2) {
      const __m128d a = _mm_loadu_pd(&slots[t][k]);
      const __m128d b = _mm_loadu_pd(&slots[t + 1][k]);
      in[k] = _mm_unpacklo_pd(a, b);
      in[k + 1] = _mm_unpackhi_pd(a, b);
    }
    __m128d c[32];
    SubbandDct<32>(in, c, factors);
    for (int j = 0; j < 32; j += 2) {
      _mm_storeu_pd(&out[t][j], _mm_unpacklo_pd(c[j], c[j + 1]));
      _mm_storeu_pd(&out[t + 1][j], _mm_unpackhi_pd(c[j], c[j + 1]));
    }
  }
#endif
  for (; t < count; ++t) SubbandDct<32>(slots[t], out[t], factors);
}

void LongSubbandBaseline(const double (*dct18)[18], const double* in, const double* window,
                         double* carry, double (*rows)[32], int s) {
  // All 18 sums advance together, each over ascending m.
  double y[18] = {};
  for (int m = 0; m < 18; ++m) {
    const double x = in[m];
    const double* c = dct18[m];
    for (int j = 0; j < 18; ++j) y[j] += x * c[j];
  }
  double raw[36];
  for (int k = 0; k < 9; ++k) raw[k] = window[k] * y[k + 9];
  for (int k = 9; k < 27; ++k) raw[k] = window[k] * -y[26 - k];
  for (int k = 27; k < 36; ++k) raw[k] = window[k] * -y[k - 27];
  for (int r = 0; r < 18; ++r) {
    rows[r][s] = raw[r] + carry[r];
    carry[r] = raw[18 + r];
  }
}

void AliasReduceBaseline(const double* cs, const double* ca, double* values, int boundaries) {
  for (int s = 0; s < boundaries; ++s) {
    double* lower = values + 18 * s + 17;
    double* upper = values + 18 * s + 18;
#if defined(__SSE2__)
    // The butterflies are independent: two at a time, the lower values
    // loaded and stored in reverse.
    for (int i = 0; i < 8; i += 2) {
      const __m128d a = _mm_shuffle_pd(_mm_loadu_pd(lower - i - 1), _mm_loadu_pd(lower - i - 1), 1);
      const __m128d b = _mm_loadu_pd(upper + i);
      const __m128d c = _mm_loadu_pd(cs + i);
      const __m128d d = _mm_loadu_pd(ca + i);
      const __m128d newLower = _mm_sub_pd(_mm_mul_pd(a, c), _mm_mul_pd(b, d));
      _mm_storeu_pd(upper + i, _mm_add_pd(_mm_mul_pd(b, c), _mm_mul_pd(a, d)));
      _mm_storeu_pd(lower - i - 1, _mm_shuffle_pd(newLower, newLower, 1));
    }
#else
    for (int i = 0; i < 8; ++i) {
      const double a = lower[-i];
      const double b = upper[i];
      lower[-i] = a * cs[i] - b * ca[i];
      upper[i] = b * cs[i] + a * ca[i];
    }
#endif
  }
}

void LongSubbands4Baseline(const LongSubbandTables& tables, const double* in, double (*carry)[18],
                           double (*rows)[32], int s) {
  for (int l = 0; l < 4; ++l) {
    LongSubbandBaseline(tables.dct18, in + 18 * l, tables.window[l & 1], carry[l], rows, s + l);
  }
}

}  // namespace kernels

namespace {

constexpr DecoderKernelTable kBaseline = {
    &kernels::SumWindowTapsBaseline, &kernels::WindowSlotsBaseline,   &kernels::SubbandDctBaseline,
    &kernels::LongSubbandBaseline,   &kernels::LongSubbands4Baseline, &kernels::AliasReduceBaseline,
};

void Widen(KernelSet set, DecoderKernelTable* table) {
#if AUDIO_AVX_DISPATCH
  kernels::UseWiderDecoderForms(set, table);
#endif
}

const KernelTables<DecoderKernelTable>& Tables() {
  static const KernelTables<DecoderKernelTable> tables(kBaseline, &Widen);
  return tables;
}

}  // namespace

const DecoderKernelTable& DecoderKernels(KernelSet set) {
  return Tables().For(set);
}

const DecoderKernelTable& ActiveDecoderKernels() {
  return Tables().Active();
}

}  // namespace audio
