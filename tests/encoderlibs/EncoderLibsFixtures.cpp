/*
 * Builds the shared helpers of the real-encoder tests: a fixed stereo input, a job runner, an MPEG
 * frame walker, a decoder back to float WAV, and an SNR measure. A test writes the input with
 * WriteInputWav and runs each job with RunJob. It then checks the output with WalkFrames and with
 * DecodeFile, which reads the fmt and data chunks of the converter's float WAV. SnrDb compares the
 * decoded samples. Each helper fetches LibraryRegistry() itself, and no state is kept between
 * calls.
 */
#include "EncoderLibsFixtures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#endif

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/FormatRegistry.h"
#include "core/SampleFormat.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio::test {

// The last job has no description, so RunJob sends it to audioWAV2MP3, with its sub-format text
// "64" turned into the bit rate by atoi.
const EncoderJob kEncoderJobs[5] = {
    {"Mp3Constant128", "MPEG Audio layer III - Constant Bit Rate", "128 kbit/s", "constant.mp3", 3,
     "Info"},
    {"Mp3Average128", "MPEG Audio layer III - Average Bit Rate", "128 kbit/s", "average.mp3", 3,
     "Xing"},
    {"Mp3VariableQuality2", "MPEG Audio layer III - Variable Bit Rate", "Quality level 2",
     "variable.mp3", 3, "Xing"},
    {"Mp2Constant192", "MPEG Audio layer II - Constant Bit Rate", "192 kbit/s", "constant.mp2", 2,
     ""},
    // 22050 Hz, one channel, behind the library's resampler and channel mix.
    {"Mp3Export64", nullptr, "64", "export.mp3", 3, "Info"},
};

void WriteInputWav(const std::string& path) {
  // Chords that swell and fade, different on each side, and a little noise
  // from a fixed generator: something for the psychoacoustic model to do.
  std::vector<i16> samples;
  samples.reserve(2 * kInputFrames);
  // A linear congruential generator with a fixed seed, so every run writes the same bytes. Its top
  // 24 bits, divided by 2^24, less 0.5 and times 0.02, give noise within ±0.01.
  u32 noise = 12345;
  const double kPi = 3.14159265358979323846;
  for (u32 i = 0; i < kInputFrames; ++i) {
    const double t = static_cast<double>(i) / kInputRate;
    const double swell = 0.55 + 0.45 * std::sin(2 * kPi * 0.7 * t);
    for (int c = 0; c < 2; ++c) {
      const double base = c == 0 ? 220.0 : 330.0;
      double x = 0.0;
      for (int k = 1; k <= 4; ++k) x += std::sin(2 * kPi * base * (k + 0.25 * c) * t) / (k + 1);
      noise = noise * 1664525u + 1013904223u;
      const double n = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.02;
      const double v = 0.45 * swell * x + n;
      // Clamped to ±1 and scaled by 32000, so every sample fits an i16.
      samples.push_back(static_cast<i16>(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32000)));
    }
  }
  WriteWholeFile(path, Pcm16Wave(2, kInputRate, samples));
}

namespace {

int WriterIndex(const char* description) {
  const FormatRegistry& registry = LibraryRegistry();
  const char* extension = nullptr;
  const char* text = nullptr;
  for (int i = 0; registry.NextWriterFormat(&i, &extension, &text); ++i) {
    if (std::strcmp(text, description) == 0) return i;
  }
  // No writer's text matched; RunJob turns this into kUnknownError.
  return -1;
}

u32 Le32(const std::vector<u8>& b, size_t at) {
  // The top byte is cast to u32 before the shift by 24, so a byte of 0x80 or more cannot land in
  // the sign bit of int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

}  // namespace

ResultCode RunJob(const EncoderJob& job, const std::string& input, const std::string& output) {
  std::remove(output.c_str());
  if (job.description == nullptr) {
    return audioWAV2MP3(input.c_str(), output.c_str(), std::atoi(job.subFormat));
  }
  const int index = WriterIndex(job.description);
  if (index < 0) return kUnknownError;
  AudioConverter converter(LibraryRegistry());
  return converter.Convert(input.c_str(), output.c_str(), job.subFormat, 0, 0, kAutoFormat, index);
}

FrameWalk WalkFrames(const std::vector<u8>& file) {
  static const int kMpeg1[2][15] = {
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},  // Layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};  // Layer III
  static const int kMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[3][3] = {
      {11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  FrameWalk walk;
  size_t at = 0;
  bool first = true;
  // Walks header to header from byte 0 and stops at the first place that is not a usable layer
  // II/III header. coversFile then says whether that stop fell exactly on the file's end.
  while (at + 4 <= file.size()) {
    const u8* h = &file[at];
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) break;
    const int version = (h[1] >> 3) & 3;    // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (h[1] >> 1) & 3;  // 2 Layer II, 1 Layer III
    const int bitIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || (layerBits != 1 && layerBits != 2) || bitIndex == 0 || bitIndex == 15 ||
        rateIndex == 3) {
      break;
    }
    const int layer = layerBits == 2 ? 2 : 3;
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? kMpeg1[layer - 2][bitIndex] : kMpeg2[bitIndex];
    // Version 0 uses row 0, 2 uses row 1 and 3 uses row 2.
    const int rate = kRates[version == 0 ? 0 : version - 1][rateIndex];
    const int factor = layer == 3 && !mpeg1 ? 72000 : 144000;
    // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144000*128/44100 = 417 in integer division,
    // plus the padding bit, so 417 or 418 bytes. MPEG-2 and 2.5 layer III frames hold half the
    // samples, hence 72000.
    const size_t length = static_cast<size_t>(factor * kbps / rate + ((h[2] >> 1) & 1));
    bool header = false;
    // Only the first frame, and only for layer III, is searched for the strings. A match records
    // the tag and keeps that frame out of the audio count. If both strings occur, Info, checked
    // last, is kept.
    if (first && layer == 3) {
      const size_t end = std::min(at + length, file.size());
      const std::string body(file.begin() + static_cast<long>(at),
                             file.begin() + static_cast<long>(end));
      for (const char* kind : {"Xing", "Info"}) {
        if (body.find(kind) != std::string::npos) {
          walk.tag = kind;
          header = true;
        }
      }
    }
    if (!header) {
      ++walk.frames;
      walk.layers.push_back(layer);
    }
    first = false;
    at += length;
  }
  walk.coversFile = at == file.size();
  return walk;
}

Decoded DecodeFile(const std::string& path, const std::string& scratchWav) {
  Decoded decoded;
  std::remove(scratchWav.c_str());
  AudioConverter converter(LibraryRegistry());
  decoded.result = converter.Convert(path.c_str(), scratchWav.c_str(), kFloat32Name, 0, 0,
                                     kAutoFormat, kAutoFormat);
  if (Failed(decoded.result)) return decoded;
  const std::vector<u8> bytes = ReadWholeFile(scratchWav);
  // Skips the 12-byte RIFF/WAVE header. Each chunk is an 8-byte id and size, then a body padded to
  // an even length.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const u32 size = Le32(bytes, at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      // The channel count is 2 bytes and the rate 4 bytes into the fmt body.
      decoded.channels = static_cast<u32>(bytes[at + 10] | bytes[at + 11] << 8);
      decoded.rate = Le32(bytes, at + 12);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      // The size is capped at the bytes actually present, so a cut-short file yields what it
      // holds. Dividing by 4 counts 32-bit float samples, the format asked of the converter.
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 4;
      decoded.samples.resize(count);
      if (count > 0) std::memcpy(decoded.samples.data(), &bytes[at + 8], count * 4);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return decoded;
}

double SnrDb(const std::vector<float>& reference, const std::vector<float>& actual) {
  const size_t n = std::min(reference.size(), actual.size());
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < n; ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(actual[i]) - reference[i];
    noise += d * d;
  }
  // Equal inputs return kIdenticalDb rather than dividing by zero.
  if (noise == 0.0) return kIdenticalDb;
  return 10.0 * std::log10(signal / noise);
}

bool MakeFolder(const std::string& path) {
#if defined(_WIN32)
  // EEXIST counts as success, so a folder left from an earlier run is reused.
  return _mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
#endif
}

}  // namespace audio::test
