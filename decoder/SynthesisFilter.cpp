#include "decoder/SynthesisFilter.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder/DecoderKernels.h"
#include "decoder/SynthesisWindow.h"

namespace audio {
namespace {

// Window coefficients at single precision, as the filterbank defines them.
struct Window {
  double d[512];
  Window() {
    for (int i = 0; i < 512; ++i)
      d[i] = static_cast<double>(static_cast<float>(kSynthesisWindow[i]));
  }
};

const Window& SynthesisWindowTable() {
  static const Window window;
  return window;
}

}  // namespace

void SumWindowTapsBaseline(const double* const* rows, const double* d, double* sums) {
  DecoderKernels(KernelSet::kBaseline).sumWindowTaps(rows, d, sums);
}

void SumWindowTaps(const double* const* rows, const double* d, double* sums) {
  ActiveDecoderKernels().sumWindowTaps(rows, d, sums);
}

void SynthesisFilter::Reset() {
  offset_ = 64;
  std::memset(history_, 0, sizeof(history_));
}

void SynthesisFilter::Synthesize(const double* subbands, float* out) {
  SynthesizeSlots(reinterpret_cast<const double(*)[32]>(subbands), 1, out);
}

void SynthesisFilter::SynthesizeSlots(const double (*slots)[32], int count, float* out) {
  // The slots' DCTs do not depend on the history: all of them at once, side
  // by side.
  const DecoderKernelTable& kernels = ActiveDecoderKernels();
  double dcts[kMaxSlots][32];
  for (int first = 0; first < count; first += kMaxSlots) {
    const int n = count - first < kMaxSlots ? count - first : kMaxSlots;
    kernels.subbandDct(slots + first, n, dcts);
    for (int t = 0; t < n; ++t) WindowSlot(kernels, dcts[t], out + 32 * (first + t));
  }
}

void SynthesisFilter::WindowSlot(const DecoderKernelTable& kernels, const double* c, float* out) {
  const double* d = SynthesisWindowTable().d;
  offset_ = (offset_ - 64) & 1023;
  double* v = history_ + offset_;
  for (int i = 0; i < 16; ++i) v[i] = c[16 + i];
  v[16] = 0.0;
  for (int i = 17; i < 32; ++i) v[i] = -c[48 - i];
  for (int i = 32; i < 48; ++i) v[i] = -c[48 - i];
  for (int i = 48; i < 64; ++i) v[i] = -c[i - 48];

  // Each output sums 16 taps, one from every other 32-value half of the
  // history blocks; the bases are multiples of 32, so a tap row never wraps.
  const double* rows[16];
  for (int i = 0; i < 16; ++i) {
    rows[i] = history_ + ((offset_ + 32 * i + 64 * ((i + 1) / 2)) & 1023);
  }
  double sums[32];
  kernels.sumWindowTaps(rows, d, sums);
  // Clipped to full scale, NaN to -1: min(1, sum) keeps a NaN, and
  // max(that, -1) turns it into -1. SSE2's minpd and maxpd are exactly
  // (a < b ? a : b) and (a > b ? a : b), so the vector form gives the bytes
  // of the scalar one without its branches.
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

}  // namespace audio
