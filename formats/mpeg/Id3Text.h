// The text fields of ID3v2 frames: their encodings, where a field ends, and
// their conversion into the narrow bytes that tags hold.
#pragma once

#include "core/Types.h"

namespace audio {

enum TextEncoding : u8 { kLatin1 = 0, kUtf16WithBom = 1, kUtf16BigEndian = 2, kUtf8 = 3 };

bool IsWide(u8 encoding);

// The offset just after the zero terminator of the field at the start of
// `p`, or `size` when the field runs to the end.
u32 FieldEnd(u8 encoding, const u8* p, u32 size);

// Room DecodeText needs for a field of `size` bytes.
u32 DecodedTextRoom(u32 size);

// Converts one text field to narrow bytes in `out` (DecodedTextRoom(size)
// bytes) and gives its length: 8-bit encodings as they are, UTF-16 as the
// bytes of its units when they all fit one, else as UTF-8.
u32 DecodeText(u8 encoding, const u8* p, u32 size, char* out);

// Whether SetTag keeps anything of the text.
bool HasVisibleText(const char* text, u32 length);

// Undoes unsynchronisation in place and gives the new length.
u32 Resynchronise(u8* bytes, u32 length);

}  // namespace audio
