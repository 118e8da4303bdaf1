/*
 * Builds once, on first use, the list of kernel tables this processor runs: the baseline, then,
 * when AVX dispatch is built in, an AVX table copied from the baseline with its AVX forms swapped
 * in, and an AVX-512 table copied from that one. BestKernels takes the last entry, and
 * ActiveKernels takes it unless ScopedKernels has put a table in g_active.
 */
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

// The baseline table, then each wider one this processor runs, every one
// over the one before.
struct RunnableTables {
  KernelTable tables[3];
  const KernelTable* pointers[3];
  int count = 0;

  RunnableTables() {
    pointers[count++] = &kBaseline;
#if AUDIO_AVX_DISPATCH
    if (platform::CpuHasAvx()) {
      KernelTable avx = kBaseline;
      kernels::UseAvxForms(&avx);
      Add(avx);
      if (platform::CpuHasAvx512()) {
        KernelTable avx512 = avx;
        kernels::UseAvx512Forms(&avx512);
        Add(avx512);
      }
    }
#endif
  }
  void Add(const KernelTable& table) {
    tables[count] = table;
    pointers[count] = &tables[count];
    ++count;
  }
};

const RunnableTables& Runnable() {
  // A function-local static, so the processor is probed only on the first call, and the language
  // makes that initialization thread-safe.
  static const RunnableTables runnable;
  return runnable;
}

// Null until the first use, which settles on BestKernels().
std::atomic<const KernelTable*> g_active{nullptr};

}  // namespace

const KernelTable& BaselineKernels() {
  return kBaseline;
}

const KernelTable& BestKernels() {
  const RunnableTables& runnable = Runnable();
  return *runnable.pointers[runnable.count - 1];
}

const KernelTable* const* RunnableKernels(int* count) {
  const RunnableTables& runnable = Runnable();
  *count = runnable.count;
  return runnable.pointers;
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
