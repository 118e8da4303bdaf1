// A recording stand-in of a toolame-interface MP2 encoder library. It logs
// every call with its arguments and the configuration record, and writes 4
// bytes per frame ("FRAM") and at the close ("CLOS") through the file handle
// it was given, as the real library writes its stream there. The variant
// STANDIN_NO_CLOSE lacks toolameClose.

#include <cstdint>
#include <cstring>

#include "encoders/TooLameInterface.h"
#include "tests/encoders/standins/StandinLog.h"

using namespace audio;
using audio::standin::Hex;
using audio::standin::Log;
using audio::standin::ShouldFail;

namespace {

struct Encoder {
  u32 file;
  u32 channels;
  int number;
};

int nextEncoder = 1;

// False when the 4 bytes did not all reach the file.
bool WriteToFile(u32 file, const char* bytes) {
#ifdef _WIN32
  DWORD written = 0;
  return ::WriteFile(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(file)), bytes, 4,
                     &written, nullptr) != FALSE &&
         written == 4;
#else
  if (::write(static_cast<int>(file), bytes, 4) == 4) return true;
  Log("write failed");
  return false;
#endif
}

// Samples stored in a frame buffer: how many are non-zero, and how many zeros
// end it.
void Count(const float* samples, u32* nonZero, u32* trailingZeros) {
  *nonZero = 0;
  *trailingZeros = 0;
  for (u32 i = 0; i < kTooLameFrameSamples; ++i) {
    if (samples[i] != 0.0f) {
      ++*nonZero;
      *trailingZeros = 0;
    } else {
      ++*trailingZeros;
    }
  }
}

}  // namespace

STANDIN_EXPORT TooLameHandle toolameInit(const TooLameConfig* config) {
  Log("toolameInit record=%s", Hex(config, sizeof *config).c_str());
  if (ShouldFail("toolameInit")) return nullptr;
  Encoder* encoder = new Encoder{config->file, config->channels, nextEncoder++};
  return encoder;
}

STANDIN_EXPORT int toolameEncodeFrame(TooLameHandle handle, const float* const* channels) {
  auto* encoder = static_cast<Encoder*>(handle);
  u32 leftNonZero = 0, leftZeros = 0, rightNonZero = 0, rightZeros = 0;
  Count(channels[0], &leftNonZero, &leftZeros);
  Count(channels[1], &rightNonZero, &rightZeros);
  Log("toolameEncodeFrame encoder=%d left=%.4f right=%.4f leftNonZero=%u leftZeros=%u "
      "rightNonZero=%u rightZeros=%u",
      encoder->number, channels[0][0], channels[1][0], leftNonZero, leftZeros, rightNonZero,
      rightZeros);
  if (ShouldFail("toolameEncodeFrame")) return -1;
  return WriteToFile(encoder->file, "FRAM") ? 0 : -1;
}

#ifndef STANDIN_NO_CLOSE
STANDIN_EXPORT int toolameClose(TooLameHandle handle) {
  auto* encoder = static_cast<Encoder*>(handle);
  Log("toolameClose encoder=%d", encoder->number);
  const bool written = WriteToFile(encoder->file, "CLOS");
  delete encoder;
  return written && !ShouldFail("toolameClose") ? 0 : -1;
}
#endif
