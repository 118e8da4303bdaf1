// Input files a host hands the library, made here from integers alone so that
// every build writes the same bytes, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;

// Empty when the file cannot be read; `ok` tells an empty file from that.
Bytes ReadFile(const std::string& path, bool* ok = nullptr);
bool WriteFile(const std::string& path, const Bytes& bytes);
bool MakeDirectory(const std::string& path);

// Two seconds' worth of frames at most: a saw on the left, noise on the right.
std::vector<std::int32_t> TestSignal(int channels, int frames, int bits);

// 16-bit PCM WAV file.
Bytes WavFile(int channels, int rate, int frames);
// 24-bit linear AU file (big-endian samples).
Bytes AuFile(int channels, int rate, int frames);
// An MPEG-1 system stream carrying `audio` as stream 0xC0, cut into packets
// of at most `packet` bytes with padding packets between them.
Bytes SystemStream(const Bytes& audio, size_t packet);

}  // namespace host
