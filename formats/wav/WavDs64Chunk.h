// The "ds64" chunk of an RF64 file: the 64-bit sizes that stand in for the
// RIFF size, the data size, the fact count and the size of any other chunk
// whose 32-bit size field holds 0xFFFFFFFF.
#pragma once

#include <utility>
#include <vector>

#include "core/Types.h"

namespace audio {

// RIFF size, data size, sample count and the table length.
constexpr u32 kDs64Bytes = 28;
constexpr u32 kDs64TableEntryBytes = 12;
// The 32-bit size field that defers to the ds64 chunk.
constexpr u32 kDeferredSize = 0xFFFFFFFFu;

struct Ds64 {
  u64 riffSize = 0;
  u64 dataSize = 0;
  u64 sampleCount = 0;
  u32 tableLength = 0;
  // The table entries that were read: chunk identifier and 64-bit size.
  std::vector<std::pair<u32, u64>> table;

  // The table's size for chunk `id`; false when the table does not list it.
  bool ChunkSize(u32 id, u64* size) const;
};

// Parses the fixed part of the body; false when it is shorter than that.
bool ParseDs64Chunk(const u8* body, u32 length, Ds64* out);
// Parses one table entry of kDs64TableEntryBytes bytes into `out`.
void ParseDs64TableEntry(const u8* entry, Ds64* out);
// The fixed part, with an empty table.
void BuildDs64Chunk(u64 riffSize, u64 dataSize, u64 sampleCount, u8 body[kDs64Bytes]);

}  // namespace audio
