// Helpers of the WAV and AU peer tests: running sox, ffmpeg and ffprobe,
// reading a file through the library's own reader, and the test sine.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/LibraryRegistry.h"
#include "core/FileReaderSource.h"
#include "support/CommandRunner.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test::wavpeer {

// ffprobe's "key=value" facts of the first audio stream, and of the format
// (tags appear as "TAG:name").
inline std::map<std::string, std::string> Probe(const std::string& path) {
  std::map<std::string, std::string> facts;
  const std::string text = CommandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts:format_tags "
      "-of default=nw=1 '" +
      path + "'");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return facts;
}

// The samples of a file as ffmpeg decodes them, planar.
inline std::vector<std::vector<double>> DecodeWithFfmpeg(const std::string& path, int channels) {
  const std::string raw =
      CommandOutput("ffmpeg -v error -i '" + path + "' -f f64le -acodec pcm_f64le -");
  std::vector<std::vector<double>> samples(static_cast<size_t>(channels));
  const size_t count = raw.size() / sizeof(double);
  for (size_t i = 0; i < count; ++i) {
    double v;
    std::memcpy(&v, raw.data() + i * sizeof(double), sizeof v);
    samples[i % static_cast<size_t>(channels)].push_back(v);
  }
  return samples;
}

// The test signal: 0.5 sin(2 pi f t) with 1000 Hz in channel 0, 500 Hz in
// channel 1, 250 Hz in channel 2 and so on (whole hertz).
inline double SineValue(int channel, size_t frame, double rate) {
  const double frequency = 1000 >> channel;
  return 0.5 * std::sin(2.0 * 3.141592653589793 * frequency * static_cast<double>(frame) / rate);
}

inline std::vector<double> Sine(int channel, size_t frames, double rate) {
  std::vector<double> v(frames);
  for (size_t i = 0; i < frames; ++i) v[i] = SineValue(channel, i, rate);
  return v;
}

inline Planar SinePlanar(int channels, size_t frames, double rate) {
  Planar p(static_cast<size_t>(channels), std::vector<float>(frames));
  for (int c = 0; c < channels; ++c) {
    for (size_t i = 0; i < frames; ++i) {
      p[static_cast<size_t>(c)][i] = static_cast<float>(SineValue(c, i, rate));
    }
  }
  return p;
}

// The lowest SNR in dB over the channels of `actual` against the sine.
inline double SineSnr(const std::vector<std::vector<double>>& actual, double rate) {
  double lowest = 1000.0;
  for (size_t c = 0; c < actual.size(); ++c) {
    const double snr = SnrDb(Sine(static_cast<int>(c), actual[c].size(), rate), actual[c]);
    if (snr < lowest) lowest = snr;
  }
  return actual.empty() ? -1000.0 : lowest;
}

// The ffmpeg filter that produces the same sine.
inline std::string SineFilter(int channels, int rate, double seconds) {
  std::string expression;
  for (int c = 0; c < channels; ++c) {
    if (c > 0) expression += "|";
    expression += "0.5*sin(2*PI*" + std::to_string(1000 >> c) + "*t)";
  }
  return "-f lavfi -i 'aevalsrc=" + expression + ":s=" + std::to_string(rate) +
         ":d=" + std::to_string(seconds) + "'";
}

// A file read through the library's registry: detection, reader, samples.
struct ReadResult {
  ResultCode open = kUnknownError;
  ResultCode run = kUnknownError;
  std::string description;
  std::string sampleFormat;
  u32 channels = 0;
  u32 rate = 0;
  u32 frames = 0;
  u32 channelMask = 0;
  std::map<int, std::string> tags;
  std::vector<std::vector<double>> samples;
};

// Detection, Open and a full run; the sink is gone before the reader is
// released, so releasing the reader releases nothing else.
inline ReadResult ReadWithLibrary(const std::string& path) {
  ReadResult result;
  const FormatRegistry& registry = LibraryRegistry();
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  const int index = registry.DetectFormat(path.c_str(), file, nullptr);
  // Only read from: nothing is lost when its close fails.
  if (file != platform::kInvalidFile) (void)platform::FileClose(file);
  FileReaderSource* reader = nullptr;
  result.open = registry.OpenSource(&reader, path.c_str(), kAutoFormat);
  if (Failed(result.open)) return result;
  if (index >= 0) result.description = registry.GetEntry(index)->description;
  result.open = reader->Open();
  if (Succeeded(result.open)) {
    result.sampleFormat = reader->sampleFormat;
    result.channels = reader->channels;
    result.rate = reader->rate;
    result.frames = reader->frames;
    result.channelMask = reader->GetChannelMask();
    for (int tag = 0; tag < kTagCount; ++tag) {
      if (const char* text = reader->GetTag(tag)) result.tags[tag] = text;
    }
    CollectingSink sink;
    Connect(reader, &sink);
    result.run = sink.Run();
    for (const std::vector<float>& channel : sink.samples) {
      result.samples.emplace_back(channel.begin(), channel.end());
    }
  }
  reader->Release();
  return result;
}

}  // namespace audio::test::wavpeer
