#include "formats/mpeg/Id3Text.h"

#include <cstring>

#include "core/ByteOrder.h"

namespace audio {
namespace {

// Writes code point `c` as UTF-8 at `out` and gives the bytes written.
u32 PutUtf8(u32 c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

bool IsWide(u8 encoding) {
  return encoding == kUtf16WithBom || encoding == kUtf16BigEndian;
}

// The offset just after the zero terminator of the field at the start of
// `p` (one zero byte, or one zero code unit on a unit boundary), or `size`
// when the field runs to the end.
u32 FieldEnd(u8 encoding, const u8* p, u32 size) {
  if (IsWide(encoding)) {
    for (u32 i = 0; i + 1 < size; i += 2) {
      if (p[i] == 0 && p[i + 1] == 0) return i + 2;
    }
    return size;
  }
  const void* zero = std::memchr(p, 0, size);
  return zero != nullptr ? static_cast<u32>(static_cast<const u8*>(zero) - p) + 1 : size;
}

// Room DecodeText needs for a field of `size` bytes: UTF-16 turned into
// UTF-8 takes at most three bytes for every two.
u32 DecodedTextRoom(u32 size) {
  return size + size / 2 + 4;
}

// Converts one text field to narrow bytes in `out` (DecodedTextRoom(size)
// bytes) and gives its length. 8-bit encodings are copied as they are (UTF-8
// is not converted). UTF-16 ends at a zero unit; a text whose units all fit a
// byte becomes those bytes, any other text becomes UTF-8 (an unpaired
// surrogate becomes U+FFFD).
u32 DecodeText(u8 encoding, const u8* p, u32 size, char* out) {
  if (!IsWide(encoding)) {
    const void* zero = std::memchr(p, 0, size);
    const u32 n = zero != nullptr ? static_cast<u32>(static_cast<const u8*>(zero) - p) : size;
    std::memcpy(out, p, n);
    return n;
  }
  bool bigEndian = encoding == kUtf16BigEndian;
  if (encoding == kUtf16WithBom && size >= 2) {
    // A field without its byte-order mark keeps its first character.
    if (p[0] == 0xFE && p[1] == 0xFF) {
      bigEndian = true;
      p += 2;
      size -= 2;
    } else if (p[0] == 0xFF && p[1] == 0xFE) {
      p += 2;
      size -= 2;
    }
  }
  auto unitAt = [&](u32 i) -> u32 { return bigEndian ? ReadBe16(p + i) : ReadLe16(p + i); };
  u32 units = 0;
  bool fitsBytes = true;
  for (; 2 * units + 1 < size; ++units) {
    const u32 unit = unitAt(2 * units);
    if (unit == 0) break;
    if (unit > 0xFF) fitsBytes = false;
  }
  u32 n = 0;
  if (fitsBytes) {
    for (u32 i = 0; i < units; ++i) out[n++] = static_cast<char>(unitAt(2 * i));
    return n;
  }
  for (u32 i = 0; i < units; ++i) {
    u32 c = unitAt(2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const u32 low = unitAt(2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    n += PutUtf8(c, out + n);
  }
  return n;
}

// Whether SetTag keeps anything of the text: a byte above the blank before
// the first zero.
bool HasVisibleText(const char* text, u32 length) {
  for (u32 i = 0; i < length && text[i] != '\0'; ++i) {
    if (static_cast<unsigned char>(text[i]) > 0x20) return true;
  }
  return false;
}

// Undoes unsynchronisation in place (every FF 00 loses its 00) and gives the
// new length.
u32 Resynchronise(u8* bytes, u32 length) {
  u32 n = 0;
  for (u32 i = 0; i < length; ++i) {
    bytes[n++] = bytes[i];
    if (bytes[i] == 0xFF && i + 1 < length && bytes[i + 1] == 0) ++i;
  }
  return n;
}

}  // namespace audio
