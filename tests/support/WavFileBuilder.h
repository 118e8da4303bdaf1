// WAVE files built as bytes, chunk by chunk: the well-formed files the tests
// feed the library and the damaged ones that must not fool it.
#pragma once

#include <string>
#include <vector>

#include "support/Bytes.h"

namespace audio::test {

// A chunk with its exact size and, for odd sizes, a pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes b;
  PutText(b, id);
  PutLe32(b, static_cast<u32>(body.size()));
  Append(b, body);
  if (body.size() % 2 != 0) b.push_back(0);
  return b;
}

// A chunk header with a size field of our choosing, and the body unpadded.
inline Bytes RawChunk(const std::string& id, u32 size, const Bytes& body) {
  Bytes b;
  PutText(b, id);
  PutLe32(b, size);
  Append(b, body);
  return b;
}

// A list chunk ("RIFF" or "LIST") of form type `form`.
inline Bytes List(const std::string& id, const std::string& form, const Bytes& chunks) {
  Bytes body;
  PutText(body, form);
  Append(body, chunks);
  return Chunk(id, body);
}

inline Bytes Wave(const Bytes& chunks) {
  return List("RIFF", "WAVE", chunks);
}

inline Bytes FmtBody(u32 tag, u32 channels, u32 rate, u32 bits) {
  Bytes b;
  PutLe16(b, tag);
  PutLe16(b, channels);
  PutLe32(b, rate);
  PutLe32(b, rate * channels * ((bits + 7) / 8));
  PutLe16(b, channels * ((bits + 7) / 8));
  PutLe16(b, bits);
  return b;
}

constexpr u8 kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr u8 kFloatGuid[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

inline Bytes ExtensibleFmtBody(u32 channels, u32 rate, u32 bits, u32 validBits, u32 mask,
                               const u8* guid) {
  Bytes b = FmtBody(0xFFFE, channels, rate, bits);
  PutLe16(b, 22);
  PutLe16(b, validBits);
  PutLe32(b, mask);
  b.insert(b.end(), guid, guid + 16);
  return b;
}

inline Bytes Fmt(u32 tag, u32 channels, u32 rate, u32 bits) {
  return Chunk("fmt ", FmtBody(tag, channels, rate, bits));
}

// 16-bit PCM samples, little-endian.
inline Bytes Pcm16(const std::vector<int>& samples) {
  Bytes b;
  for (int s : samples) PutLe16(b, static_cast<u32>(s) & 0xFFFF);
  return b;
}

// The plain 16-bit PCM file every tool writes: a 16-byte fmt chunk and the
// data chunk of the interleaved `samples`, nothing else.
inline Bytes Pcm16Wave(u32 channels, u32 rate, const std::vector<i16>& samples) {
  Bytes data;
  data.reserve(samples.size() * 2);
  for (i16 s : samples) PutLe16(data, static_cast<u16>(s));
  Bytes chunks = Fmt(1, channels, rate, 16);
  Append(chunks, Chunk("data", data));
  return Wave(chunks);
}

// A minimal valid file: mono 16-bit 8000 Hz with four samples and `extra`
// chunks after the data.
inline Bytes SimpleWave(const Bytes& extra = {}) {
  Bytes chunks = Fmt(1, 1, 8000, 16);
  Append(chunks, Chunk("data", Pcm16({1, 2, 3, 4})));
  Append(chunks, extra);
  return Wave(chunks);
}

}  // namespace audio::test
