// Fixed-width fields in a stated byte order, read from and stored to byte
// buffers. Every container's header and chunk fields go through these, so a
// byte order is spelled out in one place only.
#pragma once

#include "core/Types.h"

namespace audio {

inline u16 ReadLe16(const u8* p) {
  return static_cast<u16>(u32{p[0]} | (u32{p[1]} << 8));
}
inline u32 ReadLe32(const u8* p) {
  return u32{p[0]} | (u32{p[1]} << 8) | (u32{p[2]} << 16) | (u32{p[3]} << 24);
}
inline u64 ReadLe64(const u8* p) {
  return u64{ReadLe32(p)} | (u64{ReadLe32(p + 4)} << 32);
}

inline u16 ReadBe16(const u8* p) {
  return static_cast<u16>((u32{p[0]} << 8) | u32{p[1]});
}
inline u32 ReadBe24(const u8* p) {
  return (u32{p[0]} << 16) | (u32{p[1]} << 8) | u32{p[2]};
}
inline u32 ReadBe32(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

inline void StoreLe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void StoreLe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}
inline void StoreLe64(u8* p, u64 v) {
  StoreLe32(p, static_cast<u32>(v));
  StoreLe32(p + 4, static_cast<u32>(v >> 32));
}

inline void StoreBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void StoreBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

}  // namespace audio
