// A recording stand-in of a BladeEnc-interface MP3 encoder library. It logs
// every call with its arguments and the configuration record, and "encodes"
// each chunk into 8 bytes ("CHNK" and the sample count) so that a test can
// also check what reached the output file. Built in variants that lack one
// entry point each (STANDIN_NO_FLOAT, STANDIN_NO_VBR_HEADER,
// STANDIN_NO_VERSION).

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

#include "encoders/BladeEncInterface.h"
#include "tests/encoders/standins/StandinLog.h"

#ifndef _WIN32
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#endif

using namespace audio;
using audio::standin::Hex;
using audio::standin::Log;
using audio::standin::ShouldFail;

namespace {

BladeStream nextStream = 1;

// Samples per channel in one chunk, as LAME reports them: one frame.
u32 FrameSamples(u32 rate) {
  return rate >= 32000 ? 1152 : 576;
}

u32 ChunkOutput(u32 samples, u8* output) {
  std::memcpy(output, "CHNK", 4);
  std::memcpy(output + 4, &samples, 4);
  return 8;
}

// Whether the process still has the file open: the caller must have closed it
// before asking for the header.
[[maybe_unused]] bool FileIsOpen(const char* path) {
#ifdef _WIN32
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(file);
  return false;
#else
  char wanted[PATH_MAX];
  if (::realpath(path, wanted) == nullptr) return false;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return false;
  bool open = false;
  while (dirent* entry = ::readdir(fds)) {
    char link[PATH_MAX];
    const std::string name = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(name.c_str(), link, sizeof link - 1);
    if (length <= 0) continue;
    link[length] = '\0';
    if (std::strcmp(link, wanted) == 0) open = true;
  }
  ::closedir(fds);
  return open;
#endif
}

[[maybe_unused]] long FileSizeOf(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

}  // namespace

STANDIN_EXPORT BladeError beInitStream(BladeConfig* config, u32* samples, u32* outputSize,
                                       BladeStream* stream) {
  Log("beInitStream record=%s", Hex(config, sizeof *config).c_str());
  if (ShouldFail("beInitStream")) return kBladeInvalidFormat;
  u32 rate = 0;
  u32 channels = 0;
  if (config->configKind == kBladeConfigLame) {
    rate = config->lame.sampleRate;
    channels = config->lame.mode == kBladeModeMono ? 1 : 2;
  } else {
    rate = config->classic.sampleRate;
    channels = config->classic.mode == kBladeModeMono ? 1 : 2;
  }
  *samples = FrameSamples(rate) * channels;
  *outputSize = 64;
  *stream = nextStream++;
  return kBladeOk;
}

STANDIN_EXPORT BladeError beEncodeChunk(BladeStream stream, u32 samples, const i16* input,
                                        u8* output, u32* outputBytes) {
  Log("beEncodeChunk stream=%u samples=%u first=%d second=%d", static_cast<unsigned>(stream),
      samples, input[0], samples > 1 ? input[1] : 0);
  if (ShouldFail("beEncodeChunk")) return kBladeInvalidParameters;
  *outputBytes = ChunkOutput(samples, output);
  return kBladeOk;
}

#ifndef STANDIN_NO_FLOAT
STANDIN_EXPORT BladeError beEncodeChunkFloatS16NI(BladeStream stream, u32 samples,
                                                  const float* left, const float* right, u8* output,
                                                  u32* outputBytes) {
  Log("beEncodeChunkFloatS16NI stream=%u samples=%u same=%d left=%.3f right=%.3f",
      static_cast<unsigned>(stream), samples, left == right ? 1 : 0, left[0], right[0]);
  if (ShouldFail("beEncodeChunkFloatS16NI")) return kBladeInvalidParameters;
  *outputBytes = ChunkOutput(samples, output);
  return kBladeOk;
}
#endif

STANDIN_EXPORT BladeError beDeinitStream(BladeStream stream, u8* output, u32* outputBytes) {
  Log("beDeinitStream stream=%u", static_cast<unsigned>(stream));
  if (ShouldFail("beDeinitStream")) return kBladeInvalidParameters;
  std::memcpy(output, "DEIN", 4);
  *outputBytes = 4;
  return kBladeOk;
}

STANDIN_EXPORT BladeError beCloseStream(BladeStream stream) {
  Log("beCloseStream stream=%u", static_cast<unsigned>(stream));
  return kBladeOk;
}

#ifndef STANDIN_NO_VERSION
STANDIN_EXPORT void beVersion(BladeVersion* version) {
  Log("beVersion");
  std::memset(version, 0, sizeof *version);
}
#endif

#ifndef STANDIN_NO_VBR_HEADER
STANDIN_EXPORT BladeError beWriteVBRHeader(const char* path) {
  Log("beWriteVBRHeader path=%s size=%ld open=%d", path, FileSizeOf(path),
      FileIsOpen(path) ? 1 : 0);
  if (ShouldFail("beWriteVBRHeader")) return kBladeWriteFailed;
  // What a library answers when the stream has no header to write.
  if (ShouldFail("beWriteVBRHeader:none")) return kBladeInvalidParameters;
  return kBladeOk;
}
#endif

STANDIN_EXPORT BladeError beFlushNoGap(BladeStream stream, u8* output, u32* outputBytes) {
  Log("beFlushNoGap stream=%u", static_cast<unsigned>(stream));
  *outputBytes = 0;
  return kBladeOk;
}
