/*
 * Builds test inputs byte for byte from integer arithmetic alone, and reads and writes whole
 * files. TestSignal makes interleaved samples: a saw on channel 0 and one linear congruential
 * noise sequence shared by every later channel. WavFile wraps that signal in a little-endian
 * 16-bit RIFF header, and AuFile wraps it in a big-endian 24-bit AU header, both through the Le
 * and Be byte appenders. SystemStream wraps a finished audio payload in MPEG-1 system stream
 * packs. No helper keeps state between calls.
 */
#include "HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace host {
namespace {

// Appends the low `bytes` bytes of value, least significant first; 0x1234 with 2 bytes gives 34
// 12.
void Le(Bytes* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends most significant byte first; 0x1BA with 4 bytes gives the start code 00 00 01 BA.
void Be(Bytes* out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Append(Bytes* out, const Bytes& more) {
  out->insert(out->end(), more.begin(), more.end());
}

}  // namespace

Bytes ReadFile(const std::string& path, bool* ok) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // `ok` is false when the file cannot be opened, and later also when a read error stops the loop,
  // in which case the bytes read so far are still returned.
  if (ok != nullptr) *ok = file != nullptr;
  if (file == nullptr) return bytes;
  std::uint8_t block[65536];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + n);
  // fread returns 0 both at end of file and on error, so ferror is needed to tell the two apart.
  if (std::ferror(file) && ok != nullptr) *ok = false;
  std::fclose(file);
  return bytes;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The fclose result counts because buffered bytes can fail to reach the file only when it is
  // closed.
  return std::fclose(file) == 0 && written;
}

bool MakeDirectory(const std::string& path) {
#if defined(_WIN32)
  // A directory that already exists counts as success.
  return _mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
#endif
}

std::vector<std::int32_t> TestSignal(int channels, int frames, int bits) {
  std::vector<std::int32_t> samples;
  samples.reserve(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  // This is the largest positive sample: 32767 for 16 bits, 8388607 for 24.
  const std::int32_t full = (1 << (bits - 1)) - 1;
  std::uint32_t noise = 12345;
  for (int i = 0; i < frames; ++i) {
    // A saw of 401 samples' period, at 3/4 of full scale.
    const std::int64_t saw = (static_cast<std::int64_t>(i % 401) * 2 - 400) * full * 3 / 1600;
    samples.push_back(static_cast<std::int32_t>(saw));
    for (int c = 1; c < channels; ++c) {
      // The generator state carries across channels and frames, so each extra channel gets
      // different values.
      noise = noise * 1664525u + 1013904223u;
      // Upper bits of the generator, at half of full scale.
      const std::int64_t value = static_cast<std::int64_t>(noise >> 8) - (1 << 23);
      samples.push_back(static_cast<std::int32_t>(value * full / (1 << 24)));
    }
  }
  return samples;
}

Bytes WavFile(int channels, int rate, int frames) {
  // Two bytes per sample, so 2 channels of 1000 frames give 4000.
  const std::uint32_t data = static_cast<std::uint32_t>(channels * frames * 2);
  Bytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk, 8
  // for the data chunk header, then the data.
  Le(&out, 36 + data, 4);
  Append(&out, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(&out, 16, 4);
  Le(&out, 1, 2);
  Le(&out, static_cast<std::uint32_t>(channels), 2);
  Le(&out, static_cast<std::uint32_t>(rate), 4);
  // The next two fields are the byte rate and the block alignment, both at 2 bytes per sample.
  Le(&out, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Le(&out, static_cast<std::uint32_t>(channels * 2), 2);
  Le(&out, 16, 2);
  Append(&out, {'d', 'a', 't', 'a'});
  Le(&out, data, 4);
  for (std::int32_t s : TestSignal(channels, frames, 16))
    Le(&out, static_cast<std::uint32_t>(s), 2);
  return out;
}

Bytes AuFile(int channels, int rate, int frames) {
  Bytes out = {'.', 's', 'n', 'd'};
  Be(&out, 32, 4);  // Header size, with an 8-byte annotation.
  Be(&out, static_cast<std::uint32_t>(channels * frames * 3), 4);
  Be(&out, 4, 4);  // 24-bit linear.
  Be(&out, static_cast<std::uint32_t>(rate), 4);
  Be(&out, static_cast<std::uint32_t>(channels), 4);
  // This 8-byte annotation brings the header to the 32 bytes declared above.
  Append(&out, {'h', 'o', 's', 't', 0, 0, 0, 0});
  for (std::int32_t s : TestSignal(channels, frames, 24))
    Be(&out, static_cast<std::uint32_t>(s), 3);
  return out;
}

Bytes SystemStream(const Bytes& audio, size_t packet) {
  Bytes out;
  // Pack header: system clock reference 0 and a mux rate of 2000 x 50
  // bytes/s, each field between its marker bits.
  const auto pack = [&out] {
    Be(&out, 0x1BA, 4);
    Append(&out, {0x21, 0x00, 0x01, 0x00, 0x01});
    // The mux rate 2000 sits between a leading and a trailing marker bit.
    Be(&out, (1u << 23) | (2000u << 1) | 1u, 3);
  };
  pack();
  // System header: rate bound, one audio stream, no video, then the audio
  // stream's buffer bound (32 x 128 bytes).
  Be(&out, 0x1BB, 4);
  // The header length counts the bytes that follow it: 3 for the rate bound plus the 6 appended
  // below.
  Be(&out, 9, 2);
  Be(&out, (1u << 23) | (2000u << 1) | 1u, 3);
  Append(&out, {0x04, 0xE0, 0xFF, 0xC0, 0xC0, 0x20});
  // 1000 audio bytes with a packet size of 400 give packets of 400, 400 and 200, and every packet
  // after the first gets its own pack header.
  for (size_t at = 0; at < audio.size(); at += packet) {
    const size_t size = std::min(packet, audio.size() - at);
    if (at > 0) pack();
    // Audio packet: "no time stamp" byte, then the payload.
    Be(&out, 0x1C0, 4);
    // The packet length counts the 0x0F byte as well as the payload.
    Be(&out, static_cast<std::uint32_t>(size + 1), 2);
    out.push_back(0x0F);
    out.insert(out.end(), audio.begin() + static_cast<std::ptrdiff_t>(at),
               audio.begin() + static_cast<std::ptrdiff_t>(at + size));
    // Padding packet, which a reader skips.
    Be(&out, 0x1BE, 4);
    Be(&out, 16, 2);
    out.insert(out.end(), 16, 0xFF);
  }
  // This is the end code that closes the stream.
  Be(&out, 0x1B9, 4);
  return out;
}

}  // namespace host
