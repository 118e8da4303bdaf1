#include "formats/mpeg/Id3v1Tag.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/mpeg/Genres.h"
#include "formats/mpeg/Id3v2Writer.h"
#include "formats/mpeg/TagBytes.h"

namespace audio {
namespace {

struct Field {
  u32 offset;
  u32 size;
  int tag;
};
constexpr Field kFields[] = {
    {3, 30, kTagTitle}, {33, 30, kTagArtist},  {63, 30, kTagAlbum},
    {93, 4, kTagYear},  {97, 30, kTagComment},
};
constexpr u32 kTitleOffset = 3;
// In a version 1.1 tag the comment's last two bytes are a zero and the track.
constexpr u32 kTrackMarkOffset = 125;
constexpr u32 kTrackOffset = 126;
constexpr u32 kGenreOffset = 127;

constexpr u8 kNoGenre = 255;

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Puts at most `size` ISO-8859-1 characters of `text` at `out`; the rest of
// the field stays zero.
void PutField(u8* out, u32 size, const char* text) {
  if (text == nullptr) return;
  const std::vector<u32> characters = TagCharacters(text);
  for (u32 i = 0; i < size && i < characters.size(); ++i) {
    out[i] = characters[i] <= 0xFF ? static_cast<u8>(characters[i]) : '?';
  }
}

// The track byte: the leading number of the track text when it is 1 to
// 255, else 0.
u8 TrackByte(const char* text) {
  if (text == nullptr) return 0;
  u32 number = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + static_cast<u32>(*p - '0');
    if (number > 255) return 0;
  }
  return static_cast<u8>(number);
}

}  // namespace

int ListGenreNumber(const char* text) {
  if (text == nullptr) return -1;
  if (text[0] == '(') {
    int number = 0;
    const char* p = text + 1;
    for (; *p >= '0' && *p <= '9' && number < kGenreCount; ++p) number = number * 10 + (*p - '0');
    if (p == text + 1 || *p != ')' || number >= kGenreCount) return -1;
    // "(17)" alone, or followed by its own name.
    if (p[1] == '\0' || std::strcmp(p + 1, GenreName(number)) == 0) return number;
    return -1;
  }
  for (int number = 0; number < kGenreCount; ++number) {
    if (SameNameIgnoringCase(text, GenreName(number))) return number;
  }
  return -1;
}

void BuildId3v1Tag(const char* const* tags, u8 out[kId3v1TagBytes]) {
  std::memset(out, 0, kId3v1TagBytes);
  std::memcpy(out, "TAG", 3);
  for (const Field& field : kFields) {
    const bool comment = field.tag == kTagComment;
    u32 size = field.size;
    if (comment && TrackByte(tags[kTagTrack]) != 0) size = kTrackMarkOffset - field.offset;
    PutField(out + field.offset, size, tags[field.tag]);
  }
  // A version 1.0 comment runs over the track's place.
  if (TrackByte(tags[kTagTrack]) != 0) out[kTrackOffset] = TrackByte(tags[kTagTrack]);
  const int genre = ListGenreNumber(tags[kTagGenre]);
  out[kGenreOffset] = genre >= 0 ? static_cast<u8>(genre) : kNoGenre;
}

u32 ReadId3v1Tag(platform::FileHandle file, u32 end, TaggedSource& tags, int* readError) {
  if (end <= kId3v1TagBytes) return end;
  u8 tag[kId3v1TagBytes];
  if (platform::ReadAt(file, end - kId3v1TagBytes, tag, kId3v1TagBytes, readError) !=
          kId3v1TagBytes ||
      std::memcmp(tag, "TAG", 3) != 0) {
    return end;
  }
  for (const Field& field : kFields) {
    if (tag[field.offset] == 0) continue;
    tags.SetTag(field.tag, reinterpret_cast<const char*>(tag + field.offset),
                static_cast<int>(field.size));
  }
  if (tag[kTrackMarkOffset] == 0 && tag[kTrackOffset] != 0) {
    char track[8];
    std::snprintf(track, sizeof track, "%d", tag[kTrackOffset]);
    tags.SetTag(kTagTrack, track, -1);
  }
  // Tags written empty still carry a genre byte, usually 0 or 255.
  if (tag[kTitleOffset] != 0) {
    char genre[kGenreTextSize];
    FormatGenre(genre, tag[kGenreOffset], true);
    tags.SetTag(kTagGenre, genre, -1);
  }
  return end - kId3v1TagBytes;
}

}  // namespace audio
