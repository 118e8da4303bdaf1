// The nine MPEG reader descriptors, their content probes and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// Scores a file head as an elementary MPEG audio stream: kProbeScoreLikely
// for a valid frame header near the start (after an ID3v2 tag),
// kProbeScoreWeak for a sync with an invalid header, kProbeScoreNeutral when
// no sync is found or the tag outgrows the head, kProbeScoreNone for RIFF.
int ProbeMpegAudio(const u8* head);
// kProbeScoreStrong when the head begins with a pack or system header start
// code, else kProbeScoreNone.
int ProbeMpegSystem(const u8* head);

// "mpa", "mp1", "mp2", "mp3", "mpeg", "mpg", "mgpa", "mus" and "mts", in this
// order.
constexpr int kMpegReaderCount = 9;
const FileFormatDesc* const* MpegReaderFormats();

void RegisterMpegReaders(FormatRegistry& registry);

}  // namespace audio
