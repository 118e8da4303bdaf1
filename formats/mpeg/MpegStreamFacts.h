// The figures of an MPEG audio stream that tools show (see
// FramedStreamInfo): read from the frame headers and the Xing/Info header,
// apart from the decoding.
#pragma once

#include "core/FramedStreamInfo.h"
#include "platform/File.h"

namespace audio {

// Walks the frame headers of the `length` bytes at `start`: sets the first
// frame's version, layer and mode, the frame counts and `framesFound`.
void WalkMpegFrames(platform::FileHandle file, u32 start, u32 length, FramedStreamInfo* info);

// Reads the kind ("Xing" or "Info") and the frame and byte counts of the
// header in the frame at `frameStart` (`frameBytes` long; 0 when not known).
void ReadGapHeaderCounts(platform::FileHandle file, u32 frameStart, u32 frameBytes,
                         FramedStreamInfo* info);

}  // namespace audio
