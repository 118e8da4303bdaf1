// Joins a reader and a writer, with a channel broker and a resampler between
// them where the requested output needs them, and the resampler the writer
// asks for when it stores another rate.
#pragma once

#include "core/ResultCode.h"
#include "core/TagWriting.h"
#include "core/Types.h"

namespace audio {

class Source;
class Sink;
class FileWriterSink;

// `channels` <= 0 keeps the source's count within the writer's range; `rate`
// 0 keeps the source's rate. The writer is then asked which rate it takes
// (an encoder writer loads its library for that and keeps it for Run).
[[nodiscard]] ResultCode BuildChain(Source* source, FileWriterSink* sink, int channels, u32 rate);

// BuildChain for any sink that takes `minChannels` to `maxChannels`
// channels at any rate: links them with the channel broker and the
// resampler the request needs.
[[nodiscard]] ResultCode LinkChain(Source* source, Sink* sink, int minChannels, int maxChannels,
                                   int channels, u32 rate);

// The last step of BuildChain: asks the linked writer which rate it takes for
// what the chain delivers, and puts a resampler in front of it when that is
// another rate.
[[nodiscard]] ResultCode ResampleForWriter(FileWriterSink* sink);

// Tells the writer which tags it stores, with the builder of the ID3 tags
// the MP3 and MP2 writers put around their stream.
void SetWriterTags(FileWriterSink* writer, TagWriting mode);

}  // namespace audio
