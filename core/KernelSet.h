// Which forms of the processor-specific inner loops run. Each consumer (the
// resampler, the decoder's filter banks, the dither quantizer) keeps its own
// table of function pointers per instruction set, filled once from the
// processor's flags; the one choice here picks the set all of them use. Every
// form computes exactly what the baseline form computes (the same operations
// in the same order, no fused multiply-add), so the bytes of a conversion
// never depend on the machine; tests run whole conversions on the baseline
// forms to hold the wider forms to that.
#pragma once

#include <atomic>

namespace audio {

// The instruction sets the forms are written for, each over the one before.
enum class KernelSet {
  // SSE2 on x86 (the 32-bit DLL's set and every x86-64 processor's), plain
  // C++ elsewhere.
  kBaseline,
  kAvx,
  // AVX-512 foundation, doubleword/quadword and vector-length sets.
  kAvx512,
};

constexpr int kKernelSetCount = 3;

// "baseline", "avx" or "avx512", for tests and messages.
const char* KernelSetName(KernelSet set);

// The widest set this processor runs, chosen once from its flags.
KernelSet BestKernelSet();
// Every set this processor runs, from kBaseline to BestKernelSet(); `count`
// receives their number. Tests hold each set's forms to the baseline's bits.
const KernelSet* RunnableKernelSets(int* count);
// What conversions use: BestKernelSet() unless a ScopedKernelSet is alive.
KernelSet ActiveKernelSet();

// Makes `set` the active one while it lives, on every thread and for every
// consumer (tests run a whole conversion on the baseline forms with it). A
// set this processor does not run gives its widest. Set it up before the
// conversion starts; do not nest it across threads.
class ScopedKernelSet {
 public:
  explicit ScopedKernelSet(KernelSet set);
  ~ScopedKernelSet();
  ScopedKernelSet(const ScopedKernelSet&) = delete;
  ScopedKernelSet& operator=(const ScopedKernelSet&) = delete;

 private:
  int previous_;
};

namespace kernel_set_detail {
// The set a ScopedKernelSet chose, or -1 for the widest this processor runs.
extern std::atomic<int> g_chosen;
}  // namespace kernel_set_detail

// One consumer's table per set this processor runs, filled once: each set's
// table starts as a copy of the one below it, and `widen` puts in the forms
// the set has (it is called for every set above the baseline, in order).
template <typename Table>
class KernelTables {
 public:
  using Widen = void (*)(KernelSet set, Table* table);

  KernelTables(const Table& baseline, Widen widen) {
    const KernelSet* sets = RunnableKernelSets(&count_);
    tables_[0] = baseline;
    for (int i = 1; i < count_; ++i) {
      tables_[i] = tables_[i - 1];
      widen(sets[i], &tables_[i]);
    }
  }

  // The table of `set`, or of the widest set this processor runs below it.
  const Table& For(KernelSet set) const {
    const int index = static_cast<int>(set);
    return tables_[index < count_ ? index : count_ - 1];
  }

  // The active set's table. A consumer looks it up once per block of work,
  // and the widest set's table is the common case.
  const Table& Active() const {
    const int chosen = kernel_set_detail::g_chosen.load(std::memory_order_acquire);
    return chosen < 0 ? tables_[count_ - 1] : For(static_cast<KernelSet>(chosen));
  }

 private:
  Table tables_[kKernelSetCount];
  int count_ = 0;
};

}  // namespace audio
