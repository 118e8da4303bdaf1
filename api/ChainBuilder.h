// Joins a reader and a writer, with a channel broker and a resampler between
// them where the requested output needs them.
#pragma once

#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

class Source;
class FileWriterSink;

// The quality of the resampler a conversion inserts.
constexpr int kChainResamplerQuality = 4;

// `channels` <= 0 keeps the source's count within the writer's range; `rate`
// 0 keeps the source's rate.
ResultCode BuildChain(Source* source, FileWriterSink* sink, int channels, u32 rate);

// Lets a second core take part of a built chain's work; the bytes written are
// the same either way. An encoding writer does most of the work itself, so
// everything before it goes to the worker; otherwise the reader (the decoder,
// for MPEG input) does, and it goes alone.
ResultCode InsertReadAhead(Source* source, FileWriterSink* sink);

}  // namespace audio
