// Byte strings for building and inspecting files in tests: fixed-width fields
// in either byte order, text and whole parts appended.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/Types.h"

namespace audio::test {

using Bytes = std::vector<u8>;

// Appends fixed-width unsigned fields in either byte order, text and whole byte vectors to a
// growable byte vector, and reads fields back at an offset; the 64-bit forms are two 32-bit
// halves, low half first. Each put keeps only its width, so PutLe16 of 0x12345 appends 45 23. No
// get checks bounds, so callers must keep at plus the width within the size.
inline void PutLe16(Bytes& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
inline void PutLe32(Bytes& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
// Low half first: 0x0000000100000002 appends 02 00 00 00 01 00 00 00.
inline void PutLe64(Bytes& b, u64 v) {
  PutLe32(b, static_cast<u32>(v));
  PutLe32(b, static_cast<u32>(v >> 32));
}
// Most significant byte first: 0x01020304 appends 01 02 03 04.
inline void PutBe32(Bytes& b, u32 v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
// Appends only the characters, with no terminator or length prefix.
inline void PutText(Bytes& b, const std::string& text) {
  b.insert(b.end(), text.begin(), text.end());
}
inline void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& part : parts) Append(b, part);
  return b;
}

inline u16 GetLe16(const Bytes& b, size_t at) {
  return static_cast<u16>(b[at] | (b[at + 1] << 8));
}
inline u32 GetLe32(const Bytes& b, size_t at) {
  return u32{b[at]} | (u32{b[at + 1]} << 8) | (u32{b[at + 2]} << 16) | (u32{b[at + 3]} << 24);
}
inline u64 GetLe64(const Bytes& b, size_t at) {
  return u64{GetLe32(b, at)} | (u64{GetLe32(b, at + 4)} << 32);
}
// Reads the byte at `at` as the most significant, undoing PutBe32.
inline u32 GetBe32(const Bytes& b, size_t at) {
  return (u32{b[at]} << 24) | (u32{b[at + 1]} << 16) | (u32{b[at + 2]} << 8) | u32{b[at + 3]};
}

}  // namespace audio::test
