#include "core/Kernels.h"

#include <atomic>

#include "core/KernelForms.h"
#include "platform/CpuFeatures.h"

namespace audio {
namespace {

constexpr KernelTable kBaseline = {
    "baseline",
    &kernels::KernelDotBaseline,
    &kernels::KernelDot2Baseline,
    &kernels::SumWindowTapsBaseline,
    &kernels::SubbandDctBaseline,
    &kernels::LongSubbandBaseline,
    &kernels::DitherBaseline,
};

KernelTable ChooseBest() {
  KernelTable table = kBaseline;
#if AUDIO_AVX_DISPATCH
  if (platform::CpuHasAvx()) kernels::UseAvxForms(&table);
#endif
  return table;
}

// Null until the first use, which settles on BestKernels().
std::atomic<const KernelTable*> g_active{nullptr};

}  // namespace

const KernelTable& BaselineKernels() {
  return kBaseline;
}

const KernelTable& BestKernels() {
  static const KernelTable best = ChooseBest();
  return best;
}

const KernelTable& ActiveKernels() {
  const KernelTable* table = g_active.load(std::memory_order_acquire);
  return table != nullptr ? *table : BestKernels();
}

ScopedKernels::ScopedKernels(const KernelTable& table)
    : previous_(g_active.exchange(&table, std::memory_order_acq_rel)) {}

ScopedKernels::~ScopedKernels() {
  g_active.store(previous_, std::memory_order_release);
}

}  // namespace audio
