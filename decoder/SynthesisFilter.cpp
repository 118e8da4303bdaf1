#include "decoder/SynthesisFilter.h"

#include <cmath>
#include <cstring>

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
    kernels.windowSlots(dcts, n, history_, &offset_, SynthesisWindowTable().d, out + 32 * first);
  }
}

}  // namespace audio
