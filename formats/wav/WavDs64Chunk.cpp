/*
 * Reads and writes the ds64 body of an RF64 file. ParseDs64Chunk fills the fixed 28-byte part and
 * empties the table. Each later ParseDs64TableEntry call appends one entry, and ChunkSize searches
 * those entries.
 */
#include "formats/wav/WavDs64Chunk.h"

#include "core/ByteOrder.h"

namespace audio {

// A linear search in which the first entry with a matching identifier wins when identifiers
// repeat.
bool Ds64::ChunkSize(u32 id, u64* size) const {
  for (const auto& entry : table) {
    if (entry.first == id) {
      *size = entry.second;
      return true;
    }
  }
  return false;
}

bool ParseDs64Chunk(const u8* body, u32 length, Ds64* out) {
  if (length < kDs64Bytes) return false;
  out->riffSize = ReadLe64(body);
  out->dataSize = ReadLe64(body + 8);
  out->sampleCount = ReadLe64(body + 16);
  out->tableLength = ReadLe32(body + 24);
  out->table.clear();
  return true;
}

void ParseDs64TableEntry(const u8* entry, Ds64* out) {
  out->table.emplace_back(ReadLe32(entry), ReadLe64(entry + 4));
}

void BuildDs64Chunk(u64 riffSize, u64 dataSize, u64 sampleCount, u8 body[kDs64Bytes]) {
  StoreLe64(body, riffSize);
  StoreLe64(body + 8, dataSize);
  StoreLe64(body + 16, sampleCount);
  StoreLe32(body + 24, 0);
}

}  // namespace audio
