// Which wider instruction sets the processor offers beyond the build's
// baseline. Code that uses them must compute exactly what the baseline code
// computes (the same operations in the same order, no fused multiply-add),
// so that the bytes of a conversion never depend on the machine.
#pragma once

// AUDIO_AVX_DISPATCH is set where functions may be compiled for AVX and
// chosen at run time: x86-64 with GCC or Clang.
#if defined(__x86_64__) && defined(__GNUC__)
#define AUDIO_AVX_DISPATCH 1
#define AUDIO_TARGET_AVX __attribute__((target("avx")))
#define AUDIO_TARGET_AVX512 __attribute__((target("avx,avx512f,avx512dq,avx512vl")))
#define AUDIO_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define AUDIO_AVX_DISPATCH 0
#define AUDIO_ALWAYS_INLINE inline
#endif

namespace audio::platform {

// True when the processor and the system run AVX instructions (the system
// saves the wide registers); always false without AUDIO_AVX_DISPATCH.
inline bool CpuHasAvx() {
#if AUDIO_AVX_DISPATCH
  static const bool has = __builtin_cpu_supports("avx");
  return has;
#else
  return false;
#endif
}

// True when the processor and the system run the AVX-512 foundation,
// doubleword/quadword and vector-length instructions; always false without
// AUDIO_AVX_DISPATCH.
inline bool CpuHasAvx512() {
#if AUDIO_AVX_DISPATCH
  static const bool has = __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return has;
#else
  return false;
#endif
}

}  // namespace audio::platform
