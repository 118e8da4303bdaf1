// ID3v1 and ID3v1.1 tags in the last 128 bytes of an MPEG audio file.
#pragma once

#include "core/TaggedSource.h"
#include "core/Types.h"
#include "platform/File.h"

namespace audio {

constexpr u32 kId3v1TagBytes = 128;

// Reads an ID3v1 tag that ends at `end` into `tags`; gives `end` - 128 when
// there is one, else `end`. A failed read sets `*readError` as
// platform::ReadAt does.
u32 ReadId3v1Tag(platform::FileHandle file, u32 end, TaggedSource& tags, int* readError = nullptr);

// Builds an ID3v1.1 tag from kTagCount texts (null or non-empty) into
// `out`: title, artist, album, year and comment in ISO-8859-1 (a character
// outside it becomes '?'), each cut to its field; the track byte when the
// track starts with a number from 1 to 255 (the comment then keeps 28
// bytes); the genre's number when the list knows it, else 255.
void BuildId3v1Tag(const char* const* tags, u8 out[kId3v1TagBytes]);

// The list number of a genre text: "(17)", "(17)Rock" as the reader stores
// it, or a name of the list in any case ("rock"); -1 when it is none.
int ListGenreNumber(const char* text);

}  // namespace audio
