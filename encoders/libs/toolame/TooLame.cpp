// An MPEG Layer II encoder library with the toolame interface, over
// libtwolame: libaudio_toolame.so.1, and tooLameF.dll of the Windows package.
// It appends the encoded stream to the file whose descriptor (a Win32 handle
// on Windows) the configuration record carries.

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

#include <twolame.h>

#include <new>
#include <type_traits>

#include "encoders/TooLameInterface.h"

#if defined(_WIN32)
#define TOOLAME_EXPORT extern "C" __declspec(dllexport)
#else
#define TOOLAME_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace audio {
namespace {

// Room for the largest Layer II frame (384 kbit/s at 32000 Hz) many times
// over, so that one frame of input never overflows it.
constexpr int kOutputSize = 16384;

#if defined(_WIN32)
using OutputFile = HANDLE;
const OutputFile kNoFile = INVALID_HANDLE_VALUE;

// The record carries the handle in 32 bits, which is all a 32-bit process
// has and all a 64-bit one uses: there a handle is the sign extension of its
// low 32 bits (as LongToHandle makes it).
OutputFile FileFromRecord(u32 file) {
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(static_cast<LONG>(file)));
}

bool WriteAll(OutputFile file, const u8* data, int size) {
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(file, data, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
    data += n;
    size -= static_cast<int>(n);
  }
  return true;
}
#else
using OutputFile = int;
const OutputFile kNoFile = -1;

OutputFile FileFromRecord(u32 file) {
  return static_cast<int>(file);
}

bool WriteAll(OutputFile file, const u8* data, int size) {
  while (size > 0) {
    const ssize_t n = ::write(file, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<int>(n);
  }
  return true;
}
#endif

struct Encoder {
  twolame_options* options = nullptr;
  OutputFile file = kNoFile;
  u32 channels = 0;
  u8 output[kOutputSize];
};

// Layer II at the MPEG-1 rates forbids a few bit rates per channel mode: two
// channels below 64 kbit/s and at 80, one channel above 192. Such a request
// gets the nearest allowed rate in the direction that keeps the channels.
int AllowedBitRate(const TooLameConfig& config) {
  const int bitRate = static_cast<int>(config.bitRate);
  if (config.sampleRate < 32000) return bitRate;
  if (config.channels == 1) return bitRate > 192 ? 192 : bitRate;
  if (bitRate < 64) return 64;
  return bitRate == 80 ? 96 : bitRate;
}

bool Configure(twolame_options* options, const TooLameConfig& config) {
  if (config.channels == 1) {
    twolame_set_mode(options, TWOLAME_MONO);
  } else {
    twolame_set_mode(options, config.jointStereo != 0 ? TWOLAME_JOINT_STEREO : TWOLAME_STEREO);
  }
  twolame_set_verbosity(options, 0);
  twolame_set_num_channels(options, static_cast<int>(config.channels));
  twolame_set_in_samplerate(options, static_cast<int>(config.sampleRate));
  twolame_set_out_samplerate(options, static_cast<int>(config.sampleRate));
  twolame_set_bitrate(options, AllowedBitRate(config));
  return twolame_init_params(options) == 0;
}

}  // namespace
}  // namespace audio

using namespace audio;

TOOLAME_EXPORT TooLameHandle toolameInit(const TooLameConfig* config) {
  if (config == nullptr || config->structSize < kTooLameConfigSize) return nullptr;
  if (config->channels != 1 && config->channels != 2) return nullptr;
  Encoder* encoder = new (std::nothrow) Encoder;
  if (encoder == nullptr) return nullptr;
  encoder->options = twolame_init();
  if (encoder->options == nullptr || !Configure(encoder->options, *config)) {
    if (encoder->options != nullptr) twolame_close(&encoder->options);
    delete encoder;
    return nullptr;
  }
  encoder->file = FileFromRecord(config->file);
  encoder->channels = config->channels;
  return encoder;
}

TOOLAME_EXPORT int toolameEncodeFrame(TooLameHandle handle, const float* const* channels) {
  auto* encoder = static_cast<Encoder*>(handle);
  if (encoder == nullptr || channels == nullptr || channels[0] == nullptr) return -1;
  const float* left = channels[0];
  const float* right = encoder->channels > 1 && channels[1] != nullptr ? channels[1] : left;
  const int bytes = twolame_encode_buffer_float32(encoder->options, left, right,
                                                  static_cast<int>(kTooLameFrameSamples),
                                                  encoder->output, kOutputSize);
  if (bytes < 0) return -1;
  return WriteAll(encoder->file, encoder->output, bytes) ? 0 : -1;
}

TOOLAME_EXPORT int toolameClose(TooLameHandle handle) {
  auto* encoder = static_cast<Encoder*>(handle);
  if (encoder == nullptr) return -1;
  const int bytes = twolame_encode_flush(encoder->options, encoder->output, kOutputSize);
  const bool written = bytes >= 0 && WriteAll(encoder->file, encoder->output, bytes);
  twolame_close(&encoder->options);
  delete encoder;
  return written ? 0 : -1;
}

static_assert(std::is_same_v<decltype(&toolameInit), TooLameInitFunction>);
static_assert(std::is_same_v<decltype(&toolameEncodeFrame), TooLameEncodeFrameFunction>);
static_assert(std::is_same_v<decltype(&toolameClose), TooLameCloseFunction>);
