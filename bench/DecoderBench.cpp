// Decoding speed of the MPEG audio decoder on a 44.1 kHz stereo 128 kbit/s
// MP3 made by lame, against ffmpeg decoding the same file to 16-bit PCM in
// the same run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/MpegAudioDecoder.h"
#include "formats/mpeg/FileBitStream.h"
#include "platform/File.h"

namespace {

using audio::FileBitStream;
using audio::MpegAudioDecoder;
namespace platform = audio::platform;

constexpr int kRate = 44100;
constexpr double kSeconds = 120.0;

bool Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Music-like stereo test signal: tones, a sweep and noise, 16-bit WAV.
void WriteWav(const std::string& path, double seconds) {
  const auto frames = static_cast<std::uint32_t>(kRate * seconds);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  const std::uint32_t dataBytes = frames * 4;
  const auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  const auto u16 = [f](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::uint32_t noise = 1;
  const double pi = 3.14159265358979323846;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    for (int c = 0; c < 2; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.05;
      const double x = 0.25 * std::sin(2 * pi * (220.0 + 110.0 * c) * t) +
                       0.15 * std::sin(2 * pi * 2500.0 * t * (1.0 + 0.3 * std::sin(t))) +
                       0.1 * std::sin(2 * pi * 9000.0 * t + c) + n;
      const auto s = static_cast<std::int16_t>(std::lround(x * 32767.0));
      std::fwrite(&s, 2, 1, f);
    }
  }
  std::fclose(f);
}

// The benchmark input, made once per run.
const std::string& Mp3Path() {
  static const std::string path = [] {
    const std::string wav = "decoder_bench_input.wav";
    const std::string mp3 = "decoder_bench_input.mp3";
    WriteWav(wav, kSeconds);
    if (!Shell("lame --quiet -b 128 -m j " + wav + " " + mp3))
      std::fprintf(stderr, "lame failed\n");
    std::remove(wav.c_str());
    return mp3;
  }();
  return path;
}

// Decodes the whole file; returns the samples per channel.
std::int64_t DecodeOnce(const std::string& path) {
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  if (!file.IsOpen()) return 0;
  FileBitStream input(file.Get(), 0, static_cast<std::uint32_t>(platform::FileSize(file.Get())));
  MpegAudioDecoder decoder(&input);
  static float left[MpegAudioDecoder::kMaxFrameSamples];
  static float right[MpegAudioDecoder::kMaxFrameSamples];
  float* buffers[2] = {left, right};
  std::int64_t samples = 0;
  for (int n; (n = decoder.DecodeFrame(buffers, true, 2)) > 0;) samples += n;
  benchmark::DoNotOptimize(left[0]);
  return samples;
}

double FfmpegSeconds(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  // Quiet: the one-frame file makes ffmpeg complain about its reservoir.
  Shell("ffmpeg -v quiet -i " + path + " -f s16le - > /dev/null");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeMp3(benchmark::State& state) {
  const std::string& path = Mp3Path();
  std::int64_t samples = 0;
  for (auto _ : state) samples += DecodeOnce(path);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  state.counters["x realtime"] =
      benchmark::Counter(static_cast<double>(samples) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both decoders on the same file, alternating: the ratio is ours over ffmpeg
// in samples per second (above 1 means faster than ffmpeg). ffmpeg's time
// includes starting the process, as a command-line decode does; the
// startup-free figure subtracts the time ffmpeg takes for a one-frame file.
void BM_DecodeVsFfmpeg(benchmark::State& state) {
  const std::string& path = Mp3Path();
  const std::string tiny = "decoder_bench_tiny.mp3";
  Shell("head -c 4000 " + path + " > " + tiny);
  double ours = 0.0;
  double theirs = 0.0;
  double startup = 0.0;
  std::int64_t samples = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    samples += DecodeOnce(path);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours += t;
    theirs += FfmpegSeconds(path);
    startup += FfmpegSeconds(tiny);
    state.SetIterationTime(t);
  }
  std::remove(tiny.c_str());
  state.counters["ours samples/s"] = static_cast<double>(samples) / ours;
  state.counters["ffmpeg samples/s"] = static_cast<double>(samples) / theirs;
  state.counters["ratio"] = theirs / ours;
  state.counters["ratio w/o startup"] = (theirs - startup) / ours;
}
BENCHMARK(BM_DecodeVsFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
