// Lyrics3 blocks (versions 1 and 2), which sit before an ID3v1 tag.
#pragma once

#include "core/Types.h"
#include "platform/File.h"

namespace audio {

// The offset of "LYRICSBEGIN" when a Lyrics3 block ends at `end`, else `end`.
// A failed read sets `*readError` as platform::ReadAt does.
u32 FindLyrics3Start(platform::FileHandle file, u32 end, int* readError = nullptr);

}  // namespace audio
