// The "fact" chunk: the frame count of a stream that is not plain PCM.
#pragma once

#include "core/Types.h"

namespace audio {

constexpr u32 kFactBytes = 4;

// The stored frame count, or 0 (which means "not given") when the body is
// too short.
u32 ParseFactChunk(const u8* body, u32 length);
void BuildFactChunk(u32 frames, u8 body[kFactBytes]);

}  // namespace audio
