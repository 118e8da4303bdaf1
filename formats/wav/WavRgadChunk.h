// The "rgad" chunk: Replay Gain peak and gains, carried as tags 18 to 20.
#pragma once

#include "core/TaggedSource.h"
#include "core/Types.h"

namespace audio {

constexpr u32 kRgadBytes = 8;

// Name codes of a Replay Gain adjustment field.
constexpr int kGainNameRadio = 1;
constexpr int kGainNameAudiophile = 2;

// Sets the peak and gain tags from an rgad body of `length` bytes; a body too
// short gives nothing.
void ReadRgadChunk(const u8* body, u32 length, TaggedSource* target);

// The adjustment field of `gainDb` with `nameCode` and originator 3; gains
// beyond 51 dB are stored as 51 dB with name code 0.
u16 ReplayGainField(float gainDb, int nameCode);

// Fills `body` from `tags` (kTagCount texts); false when no rgad chunk is due
// (no track gain).
bool BuildRgadChunk(const char* const* tags, u8 body[kRgadBytes]);

}  // namespace audio
