// The interface of an MPEG Layer II encoder library ("tooLameF.dll"): the
// configuration record and the entry points. Shared by the MP2 writer, the
// encoder library built over libtwolame and the test stand-ins.
#pragma once

#include <cstddef>

#include "core/Types.h"

#if defined(_WIN32)
#define TOOLAME_CALL __cdecl
#else
#define TOOLAME_CALL
#endif

namespace audio {

// Samples per channel in one Layer II frame.
constexpr u32 kTooLameFrameSamples = 1152;
constexpr u32 kTooLameConfigSize = 31;

#pragma pack(push, 1)

struct TooLameConfig {
  u32 structSize;
  // The output file: a Win32 handle on Windows, a descriptor elsewhere. The
  // library appends the encoded stream at the file's current position.
  u32 file;
  u32 bitRate;  // kbit/s
  u32 channels;
  u32 sampleRate;
  u32 reserved0;
  u8 reserved1;
  u8 jointStereo;
  u8 reserved2;
  u8 reserved3[4];
};

#pragma pack(pop)

static_assert(sizeof(TooLameConfig) == kTooLameConfigSize, "the record is 31 bytes");
static_assert(offsetof(TooLameConfig, file) == 4);
static_assert(offsetof(TooLameConfig, bitRate) == 8);
static_assert(offsetof(TooLameConfig, channels) == 12);
static_assert(offsetof(TooLameConfig, sampleRate) == 16);
static_assert(offsetof(TooLameConfig, reserved0) == 20);
static_assert(offsetof(TooLameConfig, reserved1) == 24);
static_assert(offsetof(TooLameConfig, jointStereo) == 25);
static_assert(offsetof(TooLameConfig, reserved2) == 26);
static_assert(offsetof(TooLameConfig, reserved3) == 27);

// An open encoder; null when none could be opened.
using TooLameHandle = void*;

using TooLameInitFunction = TooLameHandle(TOOLAME_CALL*)(const TooLameConfig* config);
// Encodes kTooLameFrameSamples samples of each channel: channels[0] and
// channels[1], floats in -1.0 ... +1.0 (channels[1] is ignored for mono).
// Negative when the frame could not be encoded or written to the file.
using TooLameEncodeFrameFunction = int(TOOLAME_CALL*)(TooLameHandle encoder,
                                                      const float* const* channels);
// Finishes the stream in the file and frees the encoder. Negative when the
// last bytes could not be written.
using TooLameCloseFunction = int(TOOLAME_CALL*)(TooLameHandle encoder);

}  // namespace audio
