// Throughput of the resampler on a mono stream at the rate pairs the
// encoders and the chain ask for most, in output frames per second, at the
// chain's quality and at the two ends of the bandlimited range.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Stage.h"
#include "morphs/ResamplingMorph.h"

namespace {

using audio::kOk;
using audio::ResultCode;
using audio::u32;

// Ten seconds: long enough that setting up the filter does not dominate.
constexpr u32 kInputRate = 44100;
constexpr u32 kInputFrames = kInputRate * 10;
// The block size of an MP3 decoder's output (four granules).
constexpr u32 kBlockFrames = 2304;

std::vector<float> TestSignal() {
  std::vector<float> out(kInputFrames);
  std::uint32_t noise = 1;
  for (u32 k = 0; k < kInputFrames; ++k) {
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
    out[k] = static_cast<float>(0.3 * std::sin(0.0627 * k) + 0.2 * std::sin(0.71 * k) + n);
  }
  return out;
}

class BlockSource : public audio::Source {
 public:
  explicit BlockSource(const std::vector<float>& signal)
      : Source("Bench source"), signal_(signal) {}
  audio::StreamFormat GetFormat() override {
    return {static_cast<u32>(signal_.size()) - position_, 1, kInputRate, kBlockFrames};
  }
  ResultCode Start() override {
    position_ = 0;
    return kOk;
  }
  ResultCode Process() override {
    const u32 length = static_cast<u32>(signal_.size());
    if (position_ >= length) return peer()->EndOfStream();
    const u32 count = std::min(kBlockFrames, length - position_);
    float* channel = const_cast<float*>(signal_.data()) + position_;
    position_ += count;
    return peer()->Write(&channel, count);
  }

 private:
  const std::vector<float>& signal_;
  u32 position_ = 0;
};

class CountingSink : public audio::Sink {
 public:
  CountingSink() : Sink("Bench sink") {}
  ResultCode Write(float** channels, u32 frames) override {
    benchmark::DoNotOptimize(channels[0][0]);
    frames_ += frames;
    return kOk;
  }
  ResultCode EndOfStream() override {
    done_ = true;
    return kOk;
  }
  ResultCode Run() override {
    done_ = false;
    ResultCode result = peer()->Start();
    while (result == kOk && !done_) result = peer()->Process();
    return result;
  }
  std::uint64_t frames() const { return frames_; }

 private:
  std::uint64_t frames_ = 0;
  bool done_ = false;
};

// Arguments: target rate, quality.
void BM_Resample(benchmark::State& state) {
  static const std::vector<float> signal = TestSignal();
  const auto targetRate = static_cast<u32>(state.range(0));
  const auto quality = static_cast<int>(state.range(1));
  std::uint64_t frames = 0;
  for (auto _ : state) {
    // Declared in this order so that the sink, which unlinks the chain,
    // goes first.
    auto source = std::make_unique<BlockSource>(signal);
    auto resampler = std::make_unique<audio::ResamplingMorph>(targetRate, quality);
    auto sink = std::make_unique<CountingSink>();
    audio::Connect(source.get(), sink.get());
    audio::InsertBefore(sink.get(), resampler.get());
    if (sink->Run() != kOk) {
      state.SkipWithError("resampling failed");
      break;
    }
    frames += sink->frames();
    sink.reset();
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample)
    ->ArgNames({"rate", "quality"})
    ->ArgsProduct({{22050, 8000}, {3, 4, 7}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
