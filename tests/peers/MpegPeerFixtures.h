// Helpers of the MPEG peer tests: running the outside tools, reading the WAV
// files the library writes, and comparing signals.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/CommandRunner.h"
#include "support/TestSupport.h"

namespace audio::test {

// The stream facts ffprobe reports, as "key=value" lines.
inline std::string ProbeStream(const std::string& path) {
  return RunCommand(
             "ffprobe -v error -select_streams a:0 -show_entries "
             "stream=codec_name,sample_rate,channels,bits_per_sample -of default=nw=1 " +
             path)
      .output;
}

// A 16-bit PCM WAV file: its format, its samples (as -1 to 1) per channel and
// the texts of its LIST INFO chunk by identifier.
struct WavContents {
  bool ok = false;
  int formatTag = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<std::vector<double>> samples;
  std::map<std::string, std::string> info;

  size_t length() const { return samples.empty() ? 0 : samples[0].size(); }
};

inline std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline WavContents ReadWav(const std::string& path) {
  WavContents wav;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return wav;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
    const size_t size = Le32(&bytes[at + 4]);
    const size_t body = at + 8;
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16) {
      wav.formatTag = bytes[body] | (bytes[body + 1] << 8);
      wav.channels = bytes[body + 2] | (bytes[body + 3] << 8);
      wav.rate = static_cast<int>(Le32(&bytes[body + 4]));
      wav.bits = bytes[body + 14] | (bytes[body + 15] << 8);
    } else if (id == "data" && wav.bits == 16 && wav.channels > 0) {
      wav.samples.assign(static_cast<size_t>(wav.channels), {});
      const size_t frames = size / 2 / static_cast<size_t>(wav.channels);
      for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < wav.channels; ++c) {
          const size_t p = body + (i * static_cast<size_t>(wav.channels) + c) * 2;
          const auto v = static_cast<std::int16_t>(bytes[p] | (bytes[p + 1] << 8));
          wav.samples[static_cast<size_t>(c)].push_back(v / 32768.0);
        }
      }
      wav.ok = true;
    } else if (id == "LIST" && size >= 4 &&
               std::string(bytes.begin() + body, bytes.begin() + body + 4) == "INFO") {
      size_t p = body + 4;
      while (p + 8 <= body + size) {
        const std::string key(bytes.begin() + p, bytes.begin() + p + 4);
        const size_t length = Le32(&bytes[p + 4]);
        if (p + 8 + length > body + size) break;
        std::string text(bytes.begin() + p + 8, bytes.begin() + p + 8 + length);
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        wav.info[key] = text;
        p += 8 + length + (length & 1);
      }
    }
    at = body + size + (size & 1);
  }
  return wav;
}

// Normalised cross-correlation of `b` against `a` at lag `lag` (b[i + lag]
// against a[i]) over their common range.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b, int lag) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const long j = static_cast<long>(i) + lag;
    if (j < 0 || j >= static_cast<long>(b.size())) continue;
    ab += a[i] * b[static_cast<size_t>(j)];
    aa += a[i] * a[i];
    bb += b[static_cast<size_t>(j)] * b[static_cast<size_t>(j)];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The lag in [-maxLag, maxLag] with the highest correlation.
inline int BestLag(const std::vector<double>& a, const std::vector<double>& b, int maxLag) {
  int best = 0;
  double bestValue = -2.0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    const double value = Correlation(a, b, lag);
    if (value > bestValue) {
      bestValue = value;
      best = lag;
    }
  }
  return best;
}

}  // namespace audio::test
