/*
 * Detects once which kernel sets the processor runs and keeps the current choice in an atomic,
 * where -1 means the widest set. ScopedKernelSet swaps that choice in and restores the previous
 * one.
 */
#include "core/KernelSet.h"

#include <atomic>

#include "platform/CpuFeatures.h"

namespace audio {
namespace {

// The sets this processor runs, each over the one before.
struct RunnableSets {
  KernelSet sets[kKernelSetCount];
  int count = 0;

  // AVX-512 is checked only under AVX, so the list runs upward from kBaseline.
  RunnableSets() {
    sets[count++] = KernelSet::kBaseline;
    if (platform::CpuHasAvx()) {
      sets[count++] = KernelSet::kAvx;
      if (platform::CpuHasAvx512()) sets[count++] = KernelSet::kAvx512;
    }
  }
};

const RunnableSets& Runnable() {
  // A function-local static, built once on first use.
  static const RunnableSets runnable;
  return runnable;
}

}  // namespace

std::atomic<int> kernel_set_detail::g_chosen{-1};

const char* KernelSetName(KernelSet set) {
  switch (set) {
    case KernelSet::kBaseline:
      return "baseline";
    case KernelSet::kAvx:
      return "avx";
    case KernelSet::kAvx512:
      return "avx512";
  }
  return "unknown";
}

KernelSet BestKernelSet() {
  const RunnableSets& runnable = Runnable();
  return runnable.sets[runnable.count - 1];
}

const KernelSet* RunnableKernelSets(int* count) {
  const RunnableSets& runnable = Runnable();
  *count = runnable.count;
  return runnable.sets;
}

KernelSet ActiveKernelSet() {
  const int set = kernel_set_detail::g_chosen.load(std::memory_order_acquire);
  return set < 0 ? BestKernelSet() : static_cast<KernelSet>(set);
}

// exchange returns the prior choice, so nested scopes on one thread restore it in order.
ScopedKernelSet::ScopedKernelSet(KernelSet set)
    : previous_(
          kernel_set_detail::g_chosen.exchange(static_cast<int>(set), std::memory_order_acq_rel)) {}

ScopedKernelSet::~ScopedKernelSet() {
  kernel_set_detail::g_chosen.store(previous_, std::memory_order_release);
}

}  // namespace audio
