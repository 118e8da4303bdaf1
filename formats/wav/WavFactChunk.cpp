/*
 * Reads and writes the four-byte little-endian frame count of a fact body.
 */
#include "formats/wav/WavFactChunk.h"

#include "core/ByteOrder.h"
#include "formats/wav/WavChunkIo.h"

namespace audio {

u32 ParseFactChunk(const u8* body, u32 length) {
  return length < kFactBytes ? 0 : ReadLe32(body);
}

void BuildFactChunk(u32 frames, u8 body[kFactBytes]) {
  StoreLe32(body, frames);
}

}  // namespace audio
