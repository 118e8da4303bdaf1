// The "smpl" chunk: MIDI unity note, pitch fraction and the first loop,
// carried as tags 13 to 17.
#pragma once

#include "core/TaggedSource.h"
#include "core/Types.h"

namespace audio {

constexpr u32 kSmplHeaderBytes = 36;
constexpr u32 kSmplLoopBytes = 24;
constexpr u32 kSmplMaxBytes = kSmplHeaderBytes + kSmplLoopBytes;

// Sets the note, pitch and loop tags from a smpl body of `length` bytes. A
// body too short for its header gives nothing, one too short for the loop
// record it announces gives no loop tags.
void ReadSmplChunk(const u8* body, u32 length, TaggedSource* target);

// Fills `body` from `tags` (kTagCount texts) for a stream at `rate` Hz; gives
// its length: 0 when no smpl chunk is due, 36, or 60 with one loop.
u32 BuildSmplChunk(const char* const* tags, u32 rate, u8 body[kSmplMaxBytes]);

}  // namespace audio
