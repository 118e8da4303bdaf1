// ID3v2 tags (versions 2.2, 2.3 and 2.4) at the start of an MPEG audio file.
#pragma once

#include "core/TaggedSource.h"
#include "core/Types.h"
#include "platform/File.h"

namespace audio {

// Reads an ID3v2 tag at `start` into `tags` and gives the offset of the first
// byte after it, or `start` when there is no complete tag there. Never fails:
// malformed frames are skipped. A failed read sets `*readError` as
// platform::ReadAt does.
u32 ReadId3v2Tag(platform::FileHandle file, u32 start, TaggedSource& tags,
                 int* readError = nullptr);

// The first byte after an ID3v2 tag at the start of `bytes`: `bytes` itself
// when there is no tag (or `limit` is 9 or less), null when the tag reaches
// `limit` bytes or beyond.
const u8* SkipId3v2InBuffer(const u8* bytes, u32 limit);

}  // namespace audio
