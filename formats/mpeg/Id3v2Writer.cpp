#include "formats/mpeg/Id3v2Writer.h"

#include <cstring>
#include <new>
#include <string>

#include "formats/mpeg/Genres.h"
#include "formats/mpeg/Id3v1Tag.h"

namespace audio {
namespace {

constexpr u32 kHeaderBytes = 10;
constexpr u8 kLatin1Text = 0;
constexpr u8 kUtf16Text = 1;

// The frames written, in this order.
struct FrameSlot {
  const char* id;
  int tag;
};
constexpr FrameSlot kFrames[] = {
    {"TIT2", kTagTitle},     {"TIT3", kTagSubject},   {"TPE1", kTagArtist},  {"TCOM", kTagComposer},
    {"TALB", kTagAlbum},     {"TYER", kTagYear},      {"TRCK", kTagTrack},   {"TCON", kTagGenre},
    {"TCOP", kTagCopyright}, {"TPUB", kTagPublisher}, {"COMM", kTagComment},
};

// The length of the valid UTF-8 sequence at `p` and its code point; 0 when
// the bytes there are not one (overlong forms and surrogates included).
u32 Utf8Sequence(const u8* p, u32* code) {
  const u8 lead = p[0];
  u32 length;
  u32 value;
  u32 least;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  for (u32 i = 1; i < length; ++i) {
    // The zero at the end of the text stops here too.
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

bool IsUtf8(const u8* p) {
  u32 code;
  while (*p != 0) {
    const u32 length = Utf8Sequence(p, &code);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

void PutBe32(std::vector<u8>& out, u32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(value >> shift));
}

void PutUtf16(std::vector<u8>& out, u32 unit) {
  out.push_back(static_cast<u8>(unit & 0xFF));
  out.push_back(static_cast<u8>(unit >> 8));
}

// Encodes `text` as a frame's text field, cut at a character so that it
// stays within kMaxId3FrameTextBytes: ISO-8859-1 when every character fits,
// else UTF-16 little-endian after its byte-order mark. `*encoding` receives
// the frame's encoding byte.
std::vector<u8> EncodeField(const std::vector<u32>& text, u8* encoding) {
  bool latin1 = true;
  for (u32 c : text) latin1 = latin1 && c <= 0xFF;
  std::vector<u8> out;
  if (latin1) {
    *encoding = kLatin1Text;
    for (u32 c : text) {
      if (out.size() >= kMaxId3FrameTextBytes) break;
      out.push_back(static_cast<u8>(c));
    }
    return out;
  }
  *encoding = kUtf16Text;
  out.push_back(0xFF);
  out.push_back(0xFE);
  for (u32 c : text) {
    const size_t need = c >= 0x10000 ? 4 : 2;
    if (out.size() + need > kMaxId3FrameTextBytes) break;
    if (c >= 0x10000) {
      PutUtf16(out, 0xD800 + ((c - 0x10000) >> 10));
      PutUtf16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      PutUtf16(out, c);
    }
  }
  return out;
}

// The genre as a name: "(17)Rock" and "(17)" as the reader stores list
// genres give "Rock"; any other text stays.
std::string GenreText(const char* text) {
  const int number = ListGenreNumber(text);
  return number >= 0 && text[0] == '(' ? GenreName(number) : text;
}

// TYER holds the year alone: a date that starts with four digits gives them.
std::string YearText(const char* text) {
  for (int i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return text;
  }
  return std::string(text, 4);
}

void AppendFrame(std::vector<u8>& tag, const char* id, int slot, const char* text) {
  std::string value = text;
  if (slot == kTagGenre) value = GenreText(text);
  if (slot == kTagYear) value = YearText(text);
  u8 encoding = kLatin1Text;
  const std::vector<u8> field = EncodeField(TagCharacters(value.c_str()), &encoding);
  const bool comment = slot == kTagComment;
  // A comment has a language and an empty description before its text.
  const u32 prefix = comment ? (encoding == kUtf16Text ? 8 : 5) : 1;
  tag.insert(tag.end(), id, id + 4);
  PutBe32(tag, static_cast<u32>(field.size()) + prefix);
  tag.push_back(0);
  tag.push_back(0);
  tag.push_back(encoding);
  if (comment) {
    tag.insert(tag.end(), {'e', 'n', 'g'});
    if (encoding == kUtf16Text)
      tag.insert(tag.end(), {0xFF, 0xFE, 0, 0});
    else
      tag.push_back(0);
  }
  tag.insert(tag.end(), field.begin(), field.end());
}

}  // namespace

std::vector<u32> TagCharacters(const char* text) {
  std::vector<u32> out;
  if (text == nullptr) return out;
  const auto* p = reinterpret_cast<const u8*>(text);
  const bool utf8 = IsUtf8(p);
  while (*p != 0 && out.size() < kMaxTagTextCharacters) {
    u32 code = *p;
    p += utf8 ? Utf8Sequence(p, &code) : 1;
    out.push_back(code);
  }
  return out;
}

std::vector<u8> BuildId3v2Tag(const char* const* tags) {
  std::vector<u8> tag(kHeaderBytes, 0);
  for (const FrameSlot& frame : kFrames) {
    const char* text = tags[frame.tag];
    if (text != nullptr && text[0] != '\0') AppendFrame(tag, frame.id, frame.tag, text);
  }
  if (tag.size() == kHeaderBytes) return {};
  // Version 2.3.0, no flags, the size of the frames in seven-bit bytes (the
  // frames are bounded well below its 2^28 limit).
  const u32 size = static_cast<u32>(tag.size()) - kHeaderBytes;
  const u8 header[kHeaderBytes] = {'I',
                                   'D',
                                   '3',
                                   3,
                                   0,
                                   0,
                                   static_cast<u8>((size >> 21) & 0x7F),
                                   static_cast<u8>((size >> 14) & 0x7F),
                                   static_cast<u8>((size >> 7) & 0x7F),
                                   static_cast<u8>(size & 0x7F)};
  std::memcpy(tag.data(), header, kHeaderBytes);
  return tag;
}

bool BuildId3Blocks(const char* const* tags, TagBlocks* blocks) {
  try {
    blocks->head = BuildId3v2Tag(tags);
    blocks->tail.clear();
    if (!blocks->head.empty()) {
      u8 v1[kId3v1TagBytes];
      BuildId3v1Tag(tags, v1);
      blocks->tail.assign(v1, v1 + kId3v1TagBytes);
    }
  } catch (const std::bad_alloc&) {
    blocks->head.clear();
    blocks->tail.clear();
    return false;
  }
  return true;
}

}  // namespace audio
