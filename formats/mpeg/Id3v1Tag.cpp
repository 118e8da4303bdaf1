#include "formats/mpeg/Id3v1Tag.h"

#include <cstdio>
#include <cstring>

#include "formats/mpeg/Genres.h"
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

}  // namespace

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
