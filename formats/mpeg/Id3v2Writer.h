// The tags the MPEG audio writers put around their stream: an ID3v2.3 tag
// before it (the version common players and Windows Explorer read) and an
// ID3v1.1 tag after it, built from the tag slots.
#pragma once

#include <vector>

#include "core/TagWriting.h"
#include "core/Types.h"

namespace audio {

// The most text bytes one frame holds once encoded; a longer text is cut at
// a character.
constexpr u32 kMaxId3FrameTextBytes = 32768;
// The most characters of one tag text that are looked at.
constexpr u32 kMaxTagTextCharacters = kMaxId3FrameTextBytes;

// The characters of a tag text as tags hold it: valid UTF-8 read as UTF-8,
// anything else as Latin-1 bytes (as the readers store 8-bit texts). At most
// kMaxTagTextCharacters.
std::vector<u32> TagCharacters(const char* text);

// The ID3v2.3 tag of the text tags among kTagCount texts (null or
// non-empty): title, subject, artist, composer, album, year, track, genre,
// copyright, publisher and comment, each in ISO-8859-1 when every character
// fits, else in UTF-16 with a byte-order mark. Empty when none has text.
std::vector<u8> BuildId3v2Tag(const char* const* tags);

// A TagBlockBuilder: the ID3v2.3 tag as the head, the ID3v1.1 tag as the
// tail; both empty when no text tag has text.
[[nodiscard]] bool BuildId3Blocks(const char* const* tags, TagBlocks* blocks);

}  // namespace audio
