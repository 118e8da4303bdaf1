// Joins a reader and a writer, with a channel broker and a resampler between
// them where the requested output needs them.
#pragma once

#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

class Source;
class FileWriterSink;

// `channels` <= 0 keeps the source's count within the writer's range; `rate`
// 0 keeps the source's rate.
ResultCode BuildChain(Source* source, FileWriterSink* sink, int channels, u32 rate);

// Lets a second core take part of a built chain's work; the bytes written are
// the same either way. An encoding writer does most of the work itself, so
// everything before it goes to the worker. Otherwise the reader goes alone,
// except the MPEG reader: it shares its decoding with a worker of its own,
// so the chain keeps the caller's thread and the synthesis.
ResultCode InsertReadAhead(Source* source, FileWriterSink* sink);

}  // namespace audio
