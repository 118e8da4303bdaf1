/*
 * Recognises the AU magic in either byte order, reads and writes the 24-byte header, and maps AU
 * encoding numbers to sample formats in both directions. ParseAuHeader relies on ParseAuMagic for
 * the byte order and reads the five fields in that order. StoreAuHeader always writes the
 * big-endian ".snd" form. Both encoding lookups share one table, whose written flag limits which
 * entries the writer may choose.
 */
#include "formats/au/AuHeader.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "core/SampleFormat.h"

namespace audio {
namespace {

// The bytes as they appear at the start of the file, and whether the fields after them are
// big-endian.
struct AuMagic {
  u8 bytes[4];
  bool bigEndian;
};

// Each magic is the word 0x2E736E64 (".snd") or DEC's 0x2E736400 (".sd\0")
// stored in the byte order of the rest of the file.
constexpr AuMagic kMagics[] = {
    {{0x2E, 0x73, 0x6E, 0x64}, true},
    {{0x2E, 0x73, 0x64, 0x00}, true},
    {{0x64, 0x6E, 0x73, 0x2E}, false},
    {{0x00, 0x64, 0x73, 0x2E}, false},
};

// A false written flag marks an encoding that is read but never chosen for writing.
struct AuEncoding {
  u32 encoding;
  SampleFormat format;
  bool written;
};

// 18 is 16-bit linear with emphasis, read as plain 16-bit samples.
constexpr AuEncoding kEncodings[] = {
    {1, SampleFormat::kMuLaw, true},   {2, SampleFormat::kPcm8, true},
    {3, SampleFormat::kPcm16, true},   {4, SampleFormat::kPcm24, true},
    {5, SampleFormat::kPcm32, true},   {6, SampleFormat::kFloat32, true},
    {7, SampleFormat::kFloat64, true}, {18, SampleFormat::kPcm16, false},
    {27, SampleFormat::kALaw, true},
};

}  // namespace

bool ParseAuMagic(const u8* bytes, bool* bigEndian) {
  for (const AuMagic& magic : kMagics) {
    // The first matching magic wins; on no match *bigEndian is left untouched.
    if (std::memcmp(bytes, magic.bytes, 4) == 0) {
      *bigEndian = magic.bigEndian;
      return true;
    }
  }
  return false;
}

bool ParseAuHeader(const u8 bytes[kAuHeaderBytes], AuHeader* header) {
  if (!ParseAuMagic(bytes, &header->bigEndian)) return false;
  // The magic's byte order picks the reader, so a little-endian file yields the same field values
  // as a big-endian one.
  u32 (*read)(const u8*) = header->bigEndian ? ReadBe32 : ReadLe32;
  header->dataOffset = read(bytes + 4);
  header->dataSize = read(bytes + 8);
  header->encoding = read(bytes + 12);
  header->rate = read(bytes + 16);
  header->channels = read(bytes + 20);
  return true;
}

void StoreAuHeader(const AuHeader& header, u8 bytes[kAuHeaderBytes]) {
  // kMagics[0] is the big-endian ".snd" entry, which matches the StoreBe32 calls; header.bigEndian
  // is not consulted.
  std::memcpy(bytes, kMagics[0].bytes, 4);
  StoreBe32(bytes + 4, header.dataOffset);
  StoreBe32(bytes + 8, header.dataSize);
  StoreBe32(bytes + 12, header.encoding);
  StoreBe32(bytes + 16, header.rate);
  StoreBe32(bytes + 20, header.channels);
}

const char* AuEncodingFormat(u32 encoding) {
  for (const AuEncoding& entry : kEncodings) {
    // The first entry with a matching number wins, so an encoding such as 8, which is not in the
    // table, gives null.
    if (entry.encoding == encoding) return SampleFormatName(entry.format);
  }
  return nullptr;
}

bool AuEncodingOf(SampleFormat format, u32* encoding) {
  for (const AuEncoding& entry : kEncodings) {
    // Only written entries count, so kPcm16 gives 3 and never 18; for a format with no entry the
    // result is false and *encoding is unchanged.
    if (entry.written && entry.format == format) {
      *encoding = entry.encoding;
      return true;
    }
  }
  return false;
}

}  // namespace audio
