// The inner loops of a conversion one at a time, on data in the cache: the
// dither quantizer, the synthesis filter bank and the hybrid filter. Load on
// a shared machine shows less in these short loops than in whole processes;
// compare the smallest times of several repetitions
// (--benchmark_repetitions=N).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KernelSet.h"
#include "core/Quantizer.h"
#include "decoder/HybridFilter.h"
#include "decoder/SynthesisFilter.h"

namespace {

using audio::i32;
using audio::u32;

// One MP3 block of frames, four granules.
constexpr u32 kFrames = 2304;

std::vector<float> Signal(u32 count, std::uint32_t seed) {
  std::vector<float> out(count);
  for (float& x : out) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>((static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 0.8);
  }
  return out;
}

// The default quantizer (dither) on 16-bit output, 1 or 2 channels.
void BM_Dither16(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  std::vector<std::vector<float>> signal;
  std::vector<const float*> planes;
  for (int c = 0; c < channels; ++c) signal.push_back(Signal(kFrames, 7u + c));
  for (const auto& plane : signal) planes.push_back(plane.data());
  std::unique_ptr<audio::Quantizer> q = audio::MakeQuantizer(1, channels, 44100);
  std::vector<i32> out(kFrames * channels);
  for (auto _ : state) {
    q->QuantizeFrames(planes.data(), 0, kFrames, channels, 16, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames * channels);
}
BENCHMARK(BM_Dither16)->Arg(1)->Arg(2);

// The same on the baseline kernels (SSE2 on x86, the 32-bit DLL's forms).
void BM_Dither16Baseline(benchmark::State& state) {
  const audio::ScopedKernelSet baseline(audio::KernelSet::kBaseline);
  BM_Dither16(state);
}
BENCHMARK(BM_Dither16Baseline)->Arg(1)->Arg(2);

// One channel's synthesis of a granule's worth of slots (18 x 32 samples).
void BM_Synthesis(benchmark::State& state) {
  const std::vector<float> values = Signal(18 * 32, 3);
  double rows[18][32];
  for (int i = 0; i < 18 * 32; ++i) rows[i / 32][i % 32] = values[i];
  audio::SynthesisFilter filter;
  float out[18 * 32];
  for (auto _ : state) {
    for (int r = 0; r < 18; ++r) filter.Synthesize(rows[r], out + 32 * r);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 18 * 32);
}
BENCHMARK(BM_Synthesis);

// One channel's long-block hybrid filter of a granule, all 32 subbands.
void BM_HybridLong(benchmark::State& state) {
  const std::vector<float> signal = Signal(576, 5);
  audio::GranuleInfo gi;
  gi.blockType = 0;
  gi.mixedBlock = false;
  gi.maxSubband = 32;
  double overlap[32][18] = {};
  double rows[18][32];
  std::vector<double> values(576);
  for (auto _ : state) {
    for (int i = 0; i < 576; ++i) values[i] = signal[i];
    audio::HybridFilter(gi, values.data(), overlap, rows);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * 576);
}
BENCHMARK(BM_HybridLong);

}  // namespace

BENCHMARK_MAIN();
