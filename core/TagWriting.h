// Which tags a writer stores, and the blocks an encoding writer puts around
// its stream. The tag formats of MPEG audio live beside its reader, a folder
// the encoding writers do not include, so the library hands them the builder.
#pragma once

#include <vector>

#include "core/TagIndex.h"
#include "core/Types.h"

namespace audio {

enum class TagWriting : u8 {
  // What the six fixed exports have always written: WAV its INFO list
  // without the track, MP3 and MP2 no tag.
  kClassic = 0,
  // Every tag the output's format can hold.
  kAll = 1,
  // No text tag at all (loops, cues, peak and gains stay).
  kNone = 2,
};

// Whether `index` is a text tag (title to track), the slots kNone leaves out.
inline bool IsTextTag(int index) {
  return index >= kTagTitle && index <= kTagTrack;
}

// The bytes an encoding writer puts before its stream and after it.
struct TagBlocks {
  std::vector<u8> head;
  std::vector<u8> tail;
};

// Builds the blocks from kTagCount texts (null or non-empty); false when
// memory ran out.
using TagBlockBuilder = bool (*)(const char* const* tags, TagBlocks* blocks);

}  // namespace audio
