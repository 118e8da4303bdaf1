// The decoder's processor-specific inner loops, those of the synthesis
// filter bank and the hybrid filter's IMDCT: one table per instruction set
// (core/KernelSet.h), every form giving the baseline form's bits.
#pragma once

#include "core/KernelSet.h"
#include "core/Types.h"
#include "platform/CpuFeatures.h"

namespace audio {

// The tables of the long blocks of one block type, for longSubbands4.
struct LongSubbandTables {
  const double (*dct18)[18];
  // The window of even subbands and that of odd ones.
  const double* window[2];
  // The same values one subband per lane, for subbands s to s + 3 (s even):
  // dctLanes[m][j][l] = dct18[m][j], windowLanes[k][l] = window[l & 1][k]
  // with the sign of the y it multiplies folded in (negative for k >= 9).
  const double (*dctLanes)[18][4];
  const double (*windowLanes)[4];
};

struct DecoderKernelTable {
  // The synthesis window step of one slot: sums[j] = the sum over ascending
  // i < 16 of window[32 i + j] * rows[i][j], j < 32.
  void (*sumWindowTaps)(const double* const* rows, const double* window, double* sums);
  // The window step of `count` slots in a row, from their DCTs c: for each,
  // *offset moves back by 64 (mod 1024), the slot's history values go to
  // v = history + *offset (v[0..15] = c[16..31], v[16] = 0, v[17..47] =
  // -c[31..1], v[48..63] = -c[0..15]), and its 32 window sums over the tap
  // rows of TapRows, clipped to -1.0..+1.0 (NaN to -1), go to out as floats.
  void (*windowSlots)(const double (*dcts)[32], int count, double* history, u32* offset,
                      const double* window, float* out);

  // The synthesis matrixing's 32-point DCT-II (decoder/SubbandDct.h) of
  // `count` time slots: out[t] from slots[t], each slot's values exactly
  // those of the scalar form.
  void (*subbandDct)(const double (*slots)[32], int count, double (*out)[32]);

  // One long-block subband of the hybrid filter: the 18-point DCT-IV
  // y[j] = sum over ascending m of in[m] * dct18[m][j], the 36 windowed IMDCT
  // values raw[k] = window[k] * y[k + 9] (k < 9), window[k] * -y[26 - k]
  // (k < 27), window[k] * -y[k - 27], then rows[r][s] = raw[r] + carry[r]
  // and carry[r] = raw[18 + r] for r < 18.
  void (*longSubband)(const double (*dct18)[18], const double* in, const double* window,
                      double* carry, double (*rows)[32], int s);

  // Subbands s to s + 3 (s even) of one long block type, each with the
  // bits longSubband gives it: in = the values of subband s, carry =
  // overlap[s].
  void (*longSubbands4)(const LongSubbandTables& tables, const double* in, double (*carry)[18],
                        double (*rows)[32], int s);

  // The alias butterflies of the subband boundaries below `boundaries`:
  // for i < 8, a = values[18 s + 17 - i] and b = values[18 s + 18 + i]
  // become a * cs[i] - b * ca[i] and b * cs[i] + a * ca[i].
  void (*aliasReduce)(const double* cs, const double* ca, double* values, int boundaries);
};

// The table of `set` (or of the widest set this processor runs below it).
const DecoderKernelTable& DecoderKernels(KernelSet set);

// The table of the active set, what conversions use.
const DecoderKernelTable& ActiveDecoderKernels();

namespace kernels {

// The baseline forms: SSE2 on x86, plain C++ elsewhere.
void SumWindowTapsBaseline(const double* const* rows, const double* window, double* sums);
void WindowSlotsBaseline(const double (*dcts)[32], int count, double* history, u32* offset,
                         const double* window, float* out);

// The 16 tap rows of the window step, one from every other 32-value half of
// the history blocks from `offset` on; the bases are multiples of 32, so a
// row never wraps.
inline void TapRows(const double* history, u32 offset, const double** rows) {
  for (int i = 0; i < 16; ++i) rows[i] = history + ((offset + 32 * i + 64 * ((i + 1) / 2)) & 1023);
}
void SubbandDctBaseline(const double (*slots)[32], int count, double (*out)[32]);
void LongSubbandBaseline(const double (*dct18)[18], const double* in, const double* window,
                         double* carry, double (*rows)[32], int s);
void AliasReduceBaseline(const double* cs, const double* ca, double* values, int boundaries);
void LongSubbands4Baseline(const LongSubbandTables& tables, const double* in, double (*carry)[18],
                           double (*rows)[32], int s);

#if AUDIO_AVX_DISPATCH
// Puts the forms of `set` into `table`, over those of the set below it
// (AVX-512 has none of its own).
void UseWiderDecoderForms(KernelSet set, DecoderKernelTable* table);
#endif

}  // namespace kernels
}  // namespace audio
