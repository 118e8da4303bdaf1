/*
 * Turns a fmt body into a WavFmt, and builds one for writing. ParseFmtChunk reads the common
 * fields, then ParseFormatTag picks the sample format by tag. An extensible chunk is unwrapped to
 * its PCM or float sub-format by comparing its GUID. Finally, channel and rate values that no
 * stream could use are refused. BuildFmtChunk goes the other way, deriving byte rate and block
 * align from channels, rate and sample width.
 */
#include "formats/wav/WavFmtChunk.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/Stage.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {
namespace {

// The sub-format GUIDs of the extensible format, as stored.
constexpr u8 kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr u8 kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Integer containers of up to 8 bits hold offset-binary samples in WAVE.
[[nodiscard]] ResultCode PcmFormatForBits(u16 bits, WavFmt* format) {
  // Zero bits give no sample size, so the file is invalid rather than unsupported; other widths
  // round up to a container, so 12 bits gets the 16-bit name.
  if (bits == 0) return kInvalidFile;
  if (bits <= 8) {
    format->sampleFormat = kPcm8Name;
    format->unsignedSamples = true;
  } else if (bits <= 16) {
    format->sampleFormat = kPcm16Name;
  } else if (bits <= 24) {
    format->sampleFormat = kPcm24Name;
  } else if (bits <= 32) {
    format->sampleFormat = kPcm32Name;
  } else {
    return kUnsupportedDataFormat;
  }
  return kOk;
}

// Floats come in two widths only; any other would be read as one of them,
// with the wrong frame size.
[[nodiscard]] ResultCode FloatFormatForBits(u16 bits, WavFmt* format) {
  if (bits == 0) return kInvalidFile;
  if (bits == 32) {
    format->sampleFormat = kFloat32Name;
  } else if (bits == 64) {
    format->sampleFormat = kFloat64Name;
  } else {
    return kUnsupportedDataFormat;
  }
  return kOk;
}

// Expects formatTag to be already read from the body. The plain and extensible cases check the
// length before reading bits, while the G.711 cases read nothing more.
[[nodiscard]] ResultCode ParseFormatTag(const u8* body, u32 length, WavFmt* format) {
  switch (format->formatTag) {
    case kWaveFormatPcm:
    case kWaveFormatFloat: {
      if (length < kFmtPlainBytes) return kInvalidFile;
      const u16 bits = ReadLe16(body + kFmtCommonBytes);
      return format->formatTag == kWaveFormatPcm ? PcmFormatForBits(bits, format)
                                                 : FloatFormatForBits(bits, format);
    }
    case kWaveFormatALaw:
    case kWaveFormatALawAlt:
      format->sampleFormat = kALawName;
      return kOk;
    case kWaveFormatMuLaw:
    case kWaveFormatMuLawAlt:
      format->sampleFormat = kMuLawName;
      return kOk;
    case kWaveFormatExtensible: {
      if (length < kFmtExtensibleBytes) return kInvalidFile;
      const u8* ext = body + kFmtCommonBytes;
      // The container size decides, not the valid bits (ext + 4).
      const u16 bits = ReadLe16(ext);
      // The GUID fills the last 16 of the 40 bytes checked above, so it and the mask at ext + 6
      // lie within the body.
      const u8* guid = ext + 10;
      ResultCode result;
      if (std::memcmp(guid, kPcmGuid, 16) == 0) {
        // The tag is rewritten to the sub-format's, so callers see 1 or 3 rather than the
        // extensible tag.
        format->formatTag = kWaveFormatPcm;
        result = PcmFormatForBits(bits, format);
      } else if (std::memcmp(guid, kFloatGuid, 16) == 0) {
        format->formatTag = kWaveFormatFloat;
        result = FloatFormatForBits(bits, format);
      } else {
        return kUnsupportedCompression;
      }
      format->extensible = true;
      format->channelMask = ReadLe32(ext + 6);
      return result;
    }
    default:
      return kUnsupportedCompression;
  }
}

}  // namespace

// Resets *format first, so a failed parse leaves defaults rather than fields from an earlier call.
ResultCode ParseFmtChunk(const u8* body, u32 length, WavFmt* format) {
  *format = WavFmt{};
  if (length < kFmtCommonBytes) return kInvalidFile;
  format->formatTag = ReadLe16(body);
  format->channels = ReadLe16(body + 2);
  format->rate = ReadLe32(body + 4);
  const ResultCode result = ParseFormatTag(body, length, format);
  if (Failed(result)) return result;
  // Nothing could be read from such a stream, and its sizes would divide by
  // zero further on.
  if (format->channels == 0 || format->rate == 0 || format->rate > kMaxSampleRate) {
    return kInvalidFile;
  }
  return kOk;
}

u16 WaveFormatTag(SampleFormat format) {
  switch (format) {
    case SampleFormat::kFloat32:
    case SampleFormat::kFloat64:
      return kWaveFormatFloat;
    case SampleFormat::kMuLaw:
      return kWaveFormatMuLaw;
    case SampleFormat::kALaw:
      return kWaveFormatALaw;
    default:
      return kWaveFormatPcm;
  }
}

u32 BuildFmtChunk(SampleFormat format, u16 channels, u32 rate, u8 body[kFmtMaxWrittenBytes]) {
  const u16 tag = WaveFormatTag(format);
  // Sample width comes from the format's bit count. For 16-bit stereo at 44100 Hz, the byte rate
  // is 2 * 44100 * 2 = 176400 and block align is 4.
  const u32 bytesPerSample = static_cast<u32>(SampleFormatBits(format)) / 8;
  StoreLe16(body, tag);
  StoreLe16(body + 2, channels);
  StoreLe32(body + 4, rate);
  StoreLe32(body + 8, channels * rate * bytesPerSample);
  StoreLe16(body + 12, static_cast<u16>(channels * bytesPerSample));
  StoreLe16(body + 14, static_cast<u16>(bytesPerSample * 8));
  // Only PCM stops at 16 bytes; other tags get a zero extension-size field, making 18.
  if (tag == kWaveFormatPcm) return kFmtPlainBytes;
  StoreLe16(body + 16, 0);  // no extension bytes
  return kFmtPlainBytes + 2;
}

}  // namespace audio
