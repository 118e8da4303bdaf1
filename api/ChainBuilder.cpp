/*
 * Builds the stage chain between a reader and a writer. LinkChain connects the source to the sink,
 * settles the channel count, and adds a channel broker when the counts differ and a resampler when
 * another rate is asked for. BuildChain then calls ResampleForWriter, which asks the writer what
 * rate it stores and, if that rate differs, adds a second resampler in front of it. Stages are
 * allocated with nothrow new, and an allocation failure returns kOutOfMemory.
 */
#include "api/ChainBuilder.h"

#include <new>

#include "core/FileWriterSink.h"
#include "formats/mpeg/Id3v2Writer.h"
#include "morphs/ChannelBrokerMorph.h"
#include "morphs/ResamplingMorph.h"

namespace audio {

ResultCode ResampleForWriter(FileWriterSink* sink) {
  // This runs after LinkChain, so the peer is the last stage in front of the writer, and its
  // format is what the writer will actually receive.
  const StreamFormat delivered = sink->peer()->GetFormat();
  u32 accepted = delivered.rate;
  const ResultCode result = sink->AcceptInput(delivered.rate, delivered.channels, &accepted);
  // If the writer fails or takes the delivered rate as it is, no resampler is added.
  if (Failed(result) || accepted == delivered.rate) return result;
  auto* resampler =
      new (std::nothrow) ResamplingMorph(accepted, ResamplingMorph::kConversionQuality);
  if (resampler == nullptr) return kOutOfMemory;
  InsertBefore(sink, resampler);
  return kOk;
}

ResultCode BuildChain(Source* source, FileWriterSink* sink, int channels, u32 rate) {
  const ResultCode result =
      LinkChain(source, sink, sink->GetMinChannels(), sink->GetMaxChannels(), channels, rate);
  if (Failed(result)) return result;
  return ResampleForWriter(sink);
}

ResultCode LinkChain(Source* source, Sink* sink, int minChannels, int maxChannels, int channels,
                     u32 rate) {
  const StreamFormat input = source->GetFormat();
  u32 sourceChannels = input.channels;
  const u32 sourceRate = input.rate;

  // An explicit count outside the writer's range is refused. Otherwise the source's count is
  // clamped: a 6-channel source into a writer taking 1 to 2 channels gives 2, and a mono source
  // into one taking 2 to 8 gives 2.
  int target;
  if (channels > 0) {
    if (channels < minChannels || channels > maxChannels) return kInvalidParameter;
    target = channels;
  } else {
    target = static_cast<int>(sourceChannels);
    if (target > maxChannels) target = maxChannels;
    if (target < minChannels) target = minChannels;
  }

  Connect(source, sink);
  // A stereo stream bound for one channel is mixed by a source that can do
  // it where it costs least.
  if (target == 1 && sourceChannels == 2 && source->MixToMonoBeforeSynthesis()) {
    // The source mixes to mono itself, so the chain already carries one channel and no broker is
    // needed.
    sourceChannels = 1;
  }
  if (static_cast<int>(sourceChannels) != target) {
    auto* broker = new (std::nothrow) ChannelBrokerMorph(target);
    if (broker == nullptr) return kOutOfMemory;
    InsertAfter(source, broker);
  }

  if (rate != 0 && rate != sourceRate) {
    auto* resampler = new (std::nothrow) ResamplingMorph(rate, ResamplingMorph::kConversionQuality);
    if (resampler == nullptr) return kOutOfMemory;
    // Resample where the chain carries fewer channels.
    if (static_cast<int>(sourceChannels) < target) {
      InsertAfter(source, resampler);
    } else {
      InsertBefore(sink, resampler);
    }
  }
  return kOk;
}

void SetWriterTags(FileWriterSink* writer, TagWriting mode) {
  writer->SetTagWriting(mode, &BuildId3Blocks);
}

}  // namespace audio
