// The BladeEnc library interface of an MP3 encoder library ("LAME_ENC.DLL",
// "BLADEENC.DLL"): the configuration record and the entry points. Shared by
// the MP3 writer, the encoder library built over libmp3lame and the test
// stand-ins, so that all three agree on the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Types.h"

#if defined(_WIN32)
#define BLADE_CALL __cdecl
#else
#define BLADE_CALL
#endif

namespace audio {

// Every entry point returns 0 for success.
using BladeError = u32;
// A Windows library hands out its stream as a pointer (LAME_ENC.DLL's
// HBE_STREAM is void*): 32 bits in the 32-bit DLL, 64 in the 64-bit one, and
// beInitStream stores all of it. Our own Linux libraries hand out a 32-bit
// number.
#if defined(_WIN32)
using BladeStream = std::uintptr_t;
#else
using BladeStream = u32;
#endif

constexpr BladeError kBladeOk = 0;
constexpr BladeError kBladeInvalidFormat = 1;
constexpr BladeError kBladeInvalidParameters = 2;
constexpr BladeError kBladeNoMoreHandles = 3;
constexpr BladeError kBladeInvalidHandle = 4;
constexpr BladeError kBladeBufferTooSmall = 5;
// Not one of the classic codes: our libraries return it from beWriteVBRHeader
// when the header was due but could not be written into the file, so that the
// writer can tell a damaged file from a stream that simply has no header.
constexpr BladeError kBladeWriteFailed = 0x100;

// Values of the first field of the record.
constexpr u32 kBladeConfigClassic = 0;
constexpr u32 kBladeConfigLame = 256;

// Channel modes, in both forms of the record.
constexpr i32 kBladeModeStereo = 0;
constexpr i32 kBladeModeJointStereo = 1;
constexpr i32 kBladeModeDualChannel = 2;
constexpr i32 kBladeModeMono = 3;

// Values of the MPEG version field: MPEG-2 (and 2.5) or MPEG-1.
constexpr u32 kBladeMpeg2 = 0;
constexpr u32 kBladeMpeg1 = 1;

// Presets of the LAME form.
constexpr i32 kBladePresetNormal = 0;
constexpr i32 kBladePresetLow = 1;
constexpr i32 kBladePresetHigh = 2;
constexpr i32 kBladePresetVoice = 3;
constexpr i32 kBladePresetVeryHigh = 5;

// Variable bit rate methods of the LAME form.
constexpr i32 kBladeVbrDefault = 0;
constexpr i32 kBladeVbrOld = 1;
constexpr i32 kBladeVbrNew = 2;
constexpr i32 kBladeVbrMtrh = 3;
constexpr i32 kBladeVbrAbr = 4;

constexpr u32 kBladeConfigSize = 331;

#pragma pack(push, 1)

// The form that LAME-based libraries read (first field kBladeConfigLame).
struct BladeLameConfig {
  u32 configKind;
  u32 structVersion;
  u32 structSize;
  u32 sampleRate;
  u32 outputRate;  // 0: the library keeps sampleRate
  i32 mode;
  u32 bitRate;     // kbit/s; the lowest allowed one with a variable rate
  u32 maxBitRate;  // kbit/s
  i32 preset;
  u32 mpegVersion;
  u32 psychoModel;
  u32 emphasis;
  u32 privateBit;
  u32 crc;
  u32 copyright;
  u32 original;
  u32 writeVbrHeader;
  u32 enableVbr;
  i32 vbrQuality;
  u32 averageBitRate;  // bit/s
  i32 vbrMethod;
  u32 disableReservoir;
  u32 strictIso;
  // Low byte: LAME's quality 0-9; high byte: its complement, so that a
  // record from an older caller (0) leaves the library's default.
  u16 quality;
  u8 reserved[237];
};

// The original BladeEnc form (first field kBladeConfigClassic).
struct BladeClassicConfig {
  u32 configKind;
  u32 sampleRate;
  u8 mode;
  u16 bitRate;  // kbit/s
  u32 privateBit;
  u32 crc;
  u32 copyright;
  u32 original;
  u8 reserved[kBladeConfigSize - 27];
};

union BladeConfig {
  u32 configKind;
  BladeLameConfig lame;
  BladeClassicConfig classic;
};

struct BladeVersion {
  u8 libraryMajor;
  u8 libraryMinor;
  u8 engineMajor;
  u8 engineMinor;
  u8 day;
  u8 month;
  u16 year;
  char homepage[129];
  u8 alphaLevel;
  u8 betaLevel;
  u8 mmxEnabled;
  u8 reserved[125];
};

#pragma pack(pop)

// The record's fields are DWORD, LONG and BOOL of the Windows interface: 32
// bits on 32- and 64-bit Windows alike, as u32 and i32 are.
static_assert(sizeof(BladeError) == 4);
#if defined(_WIN32)
static_assert(sizeof(BladeStream) == sizeof(void*), "the stream is a pointer on Windows");
#endif
static_assert(sizeof(BladeConfig) == kBladeConfigSize, "the record is 331 bytes");
static_assert(sizeof(BladeLameConfig) == kBladeConfigSize, "the LAME form fills the record");
static_assert(sizeof(BladeClassicConfig) == kBladeConfigSize, "the classic form fills it too");
static_assert(offsetof(BladeLameConfig, structVersion) == 4);
static_assert(offsetof(BladeLameConfig, structSize) == 8);
static_assert(offsetof(BladeLameConfig, sampleRate) == 12);
static_assert(offsetof(BladeLameConfig, outputRate) == 16);
static_assert(offsetof(BladeLameConfig, mode) == 20);
static_assert(offsetof(BladeLameConfig, bitRate) == 24);
static_assert(offsetof(BladeLameConfig, maxBitRate) == 28);
static_assert(offsetof(BladeLameConfig, preset) == 32);
static_assert(offsetof(BladeLameConfig, mpegVersion) == 36);
static_assert(offsetof(BladeLameConfig, psychoModel) == 40);
static_assert(offsetof(BladeLameConfig, emphasis) == 44);
static_assert(offsetof(BladeLameConfig, privateBit) == 48);
static_assert(offsetof(BladeLameConfig, original) == 60);
static_assert(offsetof(BladeLameConfig, writeVbrHeader) == 64);
static_assert(offsetof(BladeLameConfig, enableVbr) == 68);
static_assert(offsetof(BladeLameConfig, vbrQuality) == 72);
static_assert(offsetof(BladeLameConfig, averageBitRate) == 76);
static_assert(offsetof(BladeLameConfig, vbrMethod) == 80);
static_assert(offsetof(BladeLameConfig, disableReservoir) == 84);
static_assert(offsetof(BladeLameConfig, strictIso) == 88);
static_assert(offsetof(BladeLameConfig, quality) == 92);
static_assert(offsetof(BladeClassicConfig, sampleRate) == 4);
static_assert(offsetof(BladeClassicConfig, mode) == 8);
static_assert(offsetof(BladeClassicConfig, bitRate) == 9);
static_assert(offsetof(BladeClassicConfig, privateBit) == 11);

// `samples` counts all channels together, in and out.
using BeInitStreamFunction = BladeError(BLADE_CALL*)(BladeConfig* config, u32* samples,
                                                     u32* outputSize, BladeStream* stream);
using BeEncodeChunkFunction = BladeError(BLADE_CALL*)(BladeStream stream, u32 samples,
                                                      const i16* interleaved, u8* output,
                                                      u32* outputBytes);
// Per channel, floats in the 16-bit range; the same pointer twice for mono.
using BeEncodeChunkFloatS16NIFunction = BladeError(BLADE_CALL*)(BladeStream stream, u32 samples,
                                                                const float* left,
                                                                const float* right, u8* output,
                                                                u32* outputBytes);
using BeDeinitStreamFunction = BladeError(BLADE_CALL*)(BladeStream stream, u8* output,
                                                       u32* outputBytes);
using BeCloseStreamFunction = BladeError(BLADE_CALL*)(BladeStream stream);
using BeVersionFunction = void(BLADE_CALL*)(BladeVersion* version);
using BeWriteVBRHeaderFunction = BladeError(BLADE_CALL*)(const char* path);
using BeFlushNoGapFunction = BladeError(BLADE_CALL*)(BladeStream stream, u8* output,
                                                     u32* outputBytes);

}  // namespace audio
