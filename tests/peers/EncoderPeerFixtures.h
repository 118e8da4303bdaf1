// Helpers of the MP3 and MP2 writer peer tests: running the outside tools,
// writing and reading 16-bit WAV files and measuring a decoded tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Types.h"
#include "support/CommandRunner.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio::test::encoderpeers {

constexpr double kPi = 3.14159265358979323846;

// ffprobe's facts about the first audio stream, by key.
inline std::map<std::string, std::string> Probe(const std::string& path) {
  const std::string text = CommandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1 " +
      path);
  std::map<std::string, std::string> facts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) facts[line.substr(0, equals)] = line.substr(equals + 1);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return facts;
}

// ffmpeg's decoding of a file as planar samples, at the file's own rate;
// `channels` 1 mixes the file down to one channel.
inline std::vector<std::vector<double>> DecodeWithFfmpeg(const std::string& path, int channels) {
  const std::string bytes = CommandOutput("ffmpeg -v error -i " + path + " -f f32le -ac " +
                                          std::to_string(channels) + " -");
  std::vector<std::vector<double>> planes(static_cast<size_t>(channels));
  const size_t frames = bytes.size() / 4 / static_cast<size_t>(channels);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      float value;
      std::memcpy(&value, bytes.data() + 4 * (i * static_cast<size_t>(channels) + c), 4);
      planes[static_cast<size_t>(c)].push_back(value);
    }
  }
  return planes;
}

// A 16-bit PCM WAV file of interleaved samples.
inline void WriteWav(const std::string& path, int channels, int rate,
                     const std::vector<i16>& samples) {
  WriteWholeFile(path, Pcm16Wave(static_cast<u32>(channels), static_cast<u32>(rate), samples));
}

// The samples of the data chunk of a 16-bit WAV file, as -1 to 1.
inline std::vector<double> ReadWavSamples(const std::string& path) {
  const std::vector<u8> bytes = ReadWholeFile(path);
  std::vector<double> samples;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const u32 size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                     static_cast<u32>(bytes[at + 7]) << 24;
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<i16>(bytes[i] | bytes[i + 1] << 8) / 32768.0);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

struct SineFit {
  double amplitude = 0.0;
  double snrDb = 0.0;
};

// Fits a sine of `hz` (with an offset) to the middle of `x` by least squares
// and compares the fit's power with what is left over.
inline SineFit FitSine(const std::vector<double>& x, double rate, double hz) {
  const size_t skip = static_cast<size_t>(0.1 * rate);
  if (x.size() < 4 * skip) return {};
  double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n = 0, xs = 0, xc = 0, x1 = 0;
  for (size_t i = skip; i + skip < x.size(); ++i) {
    const double s = std::sin(2 * kPi * hz * i / rate);
    const double c = std::cos(2 * kPi * hz * i / rate);
    ss += s * s;
    sc += s * c;
    cc += c * c;
    s1 += s;
    c1 += c;
    n += 1;
    xs += x[i] * s;
    xc += x[i] * c;
    x1 += x[i];
  }
  // Solve the 3x3 normal equations by Cramer's rule.
  const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
  const double r[3] = {xs, xc, x1};
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double coefficients[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? r[i] : m[i][j];
    }
    coefficients[k] = det(mk) / d;
  }
  double signal = 0, noise = 0;
  for (size_t i = skip; i + skip < x.size(); ++i) {
    const double fit = coefficients[0] * std::sin(2 * kPi * hz * i / rate) +
                       coefficients[1] * std::cos(2 * kPi * hz * i / rate) + coefficients[2];
    signal += fit * fit;
    noise += (x[i] - fit) * (x[i] - fit);
  }
  SineFit result;
  result.amplitude = std::hypot(coefficients[0], coefficients[1]);
  result.snrDb = 10 * std::log10(signal / noise);
  return result;
}

struct Mp3FrameScan {
  bool startsWithFrame = false;
  std::string tag;         // "Xing", "Info" or "" in the first frame
  std::set<int> bitRates;  // of the frames after the tag frame, kbit/s
  std::set<int> rates;     // Hz
  std::set<int> modes;     // channel mode: 0 stereo, 1 joint, 2 dual, 3 mono
  int frames = 0;
  bool coversFile = false;  // the frames run exactly to the end of the file
};

// Walks the Layer III frames of an MPEG-2 or MPEG-1 file from its first byte.
inline Mp3FrameScan ScanMp3Frames(const std::vector<u8>& file) {
  static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[3][3] = {
      {11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  Mp3FrameScan scan;
  size_t at = 0;
  while (at + 4 <= file.size()) {
    const u8* h = &file[at];
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) break;
    const int version = (h[1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int bitIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || bitIndex == 0 || bitIndex == 15 || rateIndex == 3) break;
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? kMpeg1[bitIndex] : kMpeg2[bitIndex];
    const int rate = kRates[version == 0 ? 0 : version - 1][rateIndex];
    const size_t length =
        static_cast<size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
    if (scan.frames == 0) {
      scan.startsWithFrame = true;
      const std::string body(file.begin() + static_cast<long>(at),
                             file.begin() + static_cast<long>(std::min(at + length, file.size())));
      if (body.find("Xing") != std::string::npos) scan.tag = "Xing";
      if (body.find("Info") != std::string::npos) scan.tag = "Info";
      if (scan.tag.empty()) scan.bitRates.insert(kbps);
    } else {
      scan.bitRates.insert(kbps);
    }
    scan.rates.insert(rate);
    scan.modes.insert(h[3] >> 6);
    ++scan.frames;
    at += length;
  }
  scan.coversFile = at == file.size();
  return scan;
}

}  // namespace audio::test::encoderpeers
