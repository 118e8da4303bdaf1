// The 24-byte header of Sun/NeXT/DEC audio files and its encoding table.
#pragma once

#include "core/SampleFormat.h"
#include "core/Types.h"

namespace audio {

constexpr u32 kAuHeaderBytes = 24;
// Data size values that mean "up to the end of the file".
constexpr u32 kAuUnknownSize = 0xFFFFFFFFu;

struct AuHeader {
  bool bigEndian = true;
  u32 dataOffset = kAuHeaderBytes;
  u32 dataSize = 0;
  u32 encoding = 0;
  u32 rate = 0;
  u32 channels = 0;
};

// Recognises the four magics; sets the byte order they stand for.
bool ParseAuMagic(const u8* bytes, bool* bigEndian);
// Reads a whole header; false when the magic is none of the four.
bool ParseAuHeader(const u8 bytes[kAuHeaderBytes], AuHeader* header);
// Stores a header with the ".snd" magic and every field big-endian.
void StoreAuHeader(const AuHeader& header, u8 bytes[kAuHeaderBytes]);

// The sample-format name of an encoding; null for an unknown one.
const char* AuEncodingFormat(u32 encoding);
// The encoding the writer stores for a sample format.
[[nodiscard]] bool AuEncodingOf(SampleFormat format, u32* encoding);

}  // namespace audio
