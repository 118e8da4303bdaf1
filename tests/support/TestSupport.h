// Helpers shared by the tests: paths of fixtures and scratch files, whole-file
// reads and writes, and simple signal measurements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio::test {

// Path of a file under tests/data.
std::string DataPath(const std::string& name);
// A scratch path in the test's working directory, removed first if present.
std::string ScratchPath(const std::string& name);

bool FileExists(const std::string& path);
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Signal-to-noise ratio in dB of `actual` against `expected` over their common
// length.
double SnrDb(const std::vector<double>& expected, const std::vector<double>& actual);

// True when scripts/test.sh runs this program under an older qemu
// (AUDIO_TEST_EMULATED=1): there threads that wine starts die now and then,
// and tests that cannot bear it take a smaller form.
bool UnderEmulation();

}  // namespace audio::test
