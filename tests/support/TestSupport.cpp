/*
 * Locates fixture and scratch files, reads and writes whole files as raw bytes, reads the
 * emulation flag from the environment, and scores a decoded signal against the expected one in
 * decibels.
 */
#include "support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace audio::test {

std::string DataPath(const std::string& name) {
  return std::string(AUDIO_TEST_DATA_DIR) + "/" + name;
}

std::string ScratchPath(const std::string& name) {
  // A file left by an earlier run goes first; the result of std::remove is ignored, so a missing
  // file is not an error.
  std::remove(name.c_str());
  return name;
}

bool UnderEmulation() {
  const char* flag = std::getenv("AUDIO_TEST_EMULATED");
  // Only the exact text "1" counts; an unset variable or any other value gives false.
  return flag != nullptr && std::string(flag) == "1";
}

bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

double SnrDb(const std::vector<double>& expected, const std::vector<double>& actual) {
  const size_t n = std::min(expected.size(), actual.size());
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < n; ++i) {
    signal += expected[i] * expected[i];
    const double d = expected[i] - actual[i];
    noise += d * d;
  }
  // Identical signals leave zero noise and would divide by zero, so a fixed 999 dB stands for a
  // perfect match.
  if (noise == 0.0) return 999.0;
  return 10.0 * std::log10(signal / noise);
}

}  // namespace audio::test
