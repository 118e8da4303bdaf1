// The nine MPEG reader descriptors, their content probes and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// Scores a file head as an elementary MPEG audio stream: 3 for a valid frame
// header near the start (after an ID3v2 tag), 1 for a sync with an invalid
// header, 2 when no sync is found or the tag outgrows the head, 0 for RIFF.
int ProbeMpegAudio(const u8* head);
// 4 when the head begins with a pack or system header start code, else 0.
int ProbeMpegSystem(const u8* head);

// "mpa", "mp1", "mp2", "mp3", "mpeg", "mpg", "mgpa", "mus" and "mts", in this
// order.
constexpr int kMpegReaderCount = 9;
const FileFormatDesc* const* MpegReaderFormats();

void RegisterMpegReaders(FormatRegistry& registry);

}  // namespace audio
