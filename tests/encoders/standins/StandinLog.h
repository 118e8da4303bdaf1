// Logging shared by the recording stand-ins of the encoder libraries: every
// call appends one line to the file named by AUDIO_STANDIN_LOG (or
// "standin.log" in the working directory), so that a test can check the calls,
// their order and their arguments after the library has been unloaded again.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#include <unistd.h>
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace audio::standin {

// Read through the system rather than the C runtime: on Windows the test
// and the DLL need not share a runtime's copy of the environment.
inline std::string Environment(const char* name) {
#ifdef _WIN32
  char buffer[1024];
  const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
#else
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
#endif
}

inline void Log(const char* format, ...) {
  std::string path = Environment("AUDIO_STANDIN_LOG");
  if (path.empty()) path = "standin.log";
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

inline std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// True when AUDIO_STANDIN_FAIL names `call`: the stand-in then reports a
// failure from it.
inline bool ShouldFail(const char* call) {
  return Environment("AUDIO_STANDIN_FAIL") == call;
}

}  // namespace audio::standin
