// The "fmt " chunk: how the samples of a WAVE file are stored.
#pragma once

#include "core/ResultCode.h"
#include "core/SampleFormat.h"
#include "core/Types.h"

namespace audio {

constexpr u16 kWaveFormatPcm = 1;
constexpr u16 kWaveFormatFloat = 3;
constexpr u16 kWaveFormatALaw = 6;
constexpr u16 kWaveFormatMuLaw = 7;
constexpr u16 kWaveFormatMuLawAlt = 0x0101;
constexpr u16 kWaveFormatALawAlt = 0x0102;
constexpr u16 kWaveFormatExtensible = 0xFFFE;

// Bytes of the fields the reader looks at: the common part, then bits per
// sample, or the extensible block.
constexpr u32 kFmtCommonBytes = 14;
constexpr u32 kFmtPlainBytes = kFmtCommonBytes + 2;
constexpr u32 kFmtExtensibleBytes = kFmtCommonBytes + 26;
// The largest body the writer produces.
constexpr u32 kFmtMaxWrittenBytes = 18;

// What a parsed fmt chunk says about the samples.
struct WavFmt {
  // After an extensible chunk: the tag of its sub-format (1 or 3).
  u16 formatTag = 0;
  u16 channels = 0;
  u32 rate = 0;
  const char* sampleFormat = "";
  bool unsignedSamples = false;
  bool extensible = false;
  // The speaker mask of an extensible chunk.
  u32 channelMask = 0;
};

// Reads a fmt body of `length` bytes. kUnsupportedCompression for an unknown
// tag or sub-format, kUnsupportedDataFormat for too many bits, kInvalidFile
// for a body too short for its fields or a format that describes no samples
// (no channels, no bits, rate 0).
[[nodiscard]] ResultCode ParseFmtChunk(const u8* body, u32 length, WavFmt* format);

// The format tag that stores `format`.
u16 WaveFormatTag(SampleFormat format);
// Fills `body` with the fmt body for `format`; gives its length (16 for PCM,
// 18 otherwise).
u32 BuildFmtChunk(SampleFormat format, u16 channels, u32 rate, u8 body[kFmtMaxWrittenBytes]);

}  // namespace audio
