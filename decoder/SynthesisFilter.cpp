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
  // v[0..15] = c[16..31], v[16] = 0, v[17..47] = -c[31..1] and
  // v[48..63] = -c[0..15]; negating only flips the sign bit, as the vector
  // form does.
#if defined(__SSE2__)
  const __m128d sign = _mm_set1_pd(-0.0);
  for (int i = 0; i < 16; i += 2) _mm_storeu_pd(v + i, _mm_loadu_pd(c + 16 + i));
  _mm_storeu_pd(v + 16, _mm_set_pd(-c[31], 0.0));
  for (int i = 18; i < 48; i += 2) {
    const __m128d pair = _mm_loadu_pd(c + 47 - i);  // c[47 - i], c[48 - i]
    _mm_storeu_pd(v + i, _mm_xor_pd(_mm_shuffle_pd(pair, pair, 1), sign));
  }
  for (int i = 48; i < 64; i += 2) _mm_storeu_pd(v + i, _mm_xor_pd(_mm_loadu_pd(c + i - 48), sign));
#else
  for (int i = 0; i < 16; ++i) v[i] = c[16 + i];
  v[16] = 0.0;
  for (int i = 17; i < 48; ++i) v[i] = -c[48 - i];
  for (int i = 48; i < 64; ++i) v[i] = -c[i - 48];
#endif

  // Each output sums 16 taps, one from every other 32-value half of the
  // history blocks; the bases are multiples of 32, so a tap row never wraps.
  const double* rows[16];
  for (int i = 0; i < 16; ++i) {
    rows[i] = history_ + ((offset_ + 32 * i + 64 * ((i + 1) / 2)) & 1023);
  }
  kernels.windowSlot(rows, d, out);
}

}  // namespace audio
