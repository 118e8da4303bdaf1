// Sun/NeXT AU headers built as bytes, in either byte order and with any
// field values, sound or not.
#pragma once

#include "support/Bytes.h"

namespace audio::test {

struct AuFields {
  u32 dataOffset = 24;
  u32 dataSize = 0;
  u32 encoding = 3;
  u32 rate = 8000;
  u32 channels = 1;
};

inline const Bytes kSndMagic = {0x2E, 0x73, 0x6E, 0x64};
inline const Bytes kDnsMagic = {0x64, 0x6E, 0x73, 0x2E};

// A header with `magic` (which decides the byte order of the fields).
inline Bytes AuHeaderBytes(const Bytes& magic, bool bigEndian, const AuFields& f) {
  Bytes b = magic;
  for (u32 v : {f.dataOffset, f.dataSize, f.encoding, f.rate, f.channels}) {
    if (bigEndian) {
      PutBe32(b, v);
    } else {
      PutLe32(b, v);
    }
  }
  return b;
}

}  // namespace audio::test
