// The LIST "INFO" chunk: text tags by four-letter identifier.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/TaggedSource.h"
#include "core/Types.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {

// The INFO identifiers that map to tag slots, closed by identifier 0.
struct InfoTag {
  u32 id;
  int tag;
};
extern const InfoTag kInfoTagTable[];

// The text of the software entry ("ISFT") the writer always adds.
constexpr const char* kInfoSoftwareText = "Kovra v3.4";
// The longest INFO text the reader takes.
constexpr u32 kMaxInfoTextBytes = 1048576;

// Identifier to tag slot, and back; false when the table has no entry.
bool InfoIdToTag(u32 id, int* tag);
bool TagToInfoId(int tag, u32* id);

// Stores the text of an INFO entry whose body of `available` bytes starts at
// `bodyOffset` in tag `tag` of `target`. A failed read sets `*readError` as
// platform::ReadAt does.
void ReadInfoText(FileHandle file, u64 bodyOffset, u32 available, int tag, TaggedSource* target,
                  int* readError = nullptr);

// `tags` holds kTagCount texts (null or non-empty). The body of the INFO list
// with its form type; its size field.
u32 InfoListSize(const char* const* tags);
// Writes the whole LIST chunk.
void WriteInfoList(ChunkWriter& out, const char* const* tags);

}  // namespace audio
