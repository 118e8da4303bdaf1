// Writes a small 16-bit PCM WAV file of sine tones, one frequency per
// channel: the sample the demo converts, made without any outside tool.
//
//   make_sine OUTPUT.wav [SECONDS [RATE [CHANNELS]]]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void PutLe16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutLe32(std::vector<unsigned char>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

bool ParseArg(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 2;
  long rate = 44100;
  long channels = 2;
  if (argc < 2 || argc > 5 || (argc > 2 && !ParseArg(argv[2], 1, 600, &seconds)) ||
      (argc > 3 && !ParseArg(argv[3], 8000, 192000, &rate)) ||
      (argc > 4 && !ParseArg(argv[4], 1, 8, &channels))) {
    std::fprintf(stderr, "usage: make_sine OUTPUT.wav [SECONDS [RATE [CHANNELS]]]\n");
    return 2;
  }

  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 2;
  const std::uint32_t dataBytes = frames * blockAlign;

  std::vector<unsigned char> wav;
  wav.reserve(44 + dataBytes);
  PutTag(wav, "RIFF");
  PutLe32(wav, 36 + dataBytes);
  PutTag(wav, "WAVE");
  PutTag(wav, "fmt ");
  PutLe32(wav, 16);
  PutLe16(wav, 1);  // PCM
  PutLe16(wav, static_cast<unsigned>(channels));
  PutLe32(wav, static_cast<std::uint32_t>(rate));
  PutLe32(wav, static_cast<std::uint32_t>(rate) * blockAlign);
  PutLe16(wav, blockAlign);
  PutLe16(wav, 16);
  PutTag(wav, "data");
  PutLe32(wav, dataBytes);

  // A (440 Hz) on the first channel, then a major third and a fifth above it,
  // at half scale so that resampling cannot clip.
  const double kPi = 3.14159265358979323846;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (long c = 0; c < channels; ++c) {
      const double frequency = 440.0 * std::pow(2.0, static_cast<double>((c * 4) % 12) / 12.0);
      const double x = 0.5 * std::sin(2.0 * kPi * frequency * i / static_cast<double>(rate));
      const long sample = std::lround(x * 32767.0);
      PutLe16(wav, static_cast<unsigned>(sample) & 0xFFFF);
    }
  }

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(wav.data(), 1, wav.size(), file) == wav.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
