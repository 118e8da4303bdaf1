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

}  // namespace audio
