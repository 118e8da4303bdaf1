#include "api/ChainBuilder.h"

#include <new>

#include "core/FileWriterSink.h"
#include "encoders/EncoderFileWriter.h"
#include "formats/mpeg/MpegFileReader.h"
#include "morphs/ChannelBrokerMorph.h"
#include "morphs/ReadAheadMorph.h"
#include "morphs/ResamplingMorph.h"

namespace audio {
ResultCode BuildChain(Source* source, FileWriterSink* sink, int channels, u32 rate) {
  const StreamFormat input = source->GetFormat();
  u32 sourceChannels = input.channels;
  const u32 sourceRate = input.rate;

  const int minChannels = sink->GetMinChannels();
  const int maxChannels = sink->GetMaxChannels();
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
  // Stereo MPEG audio bound for one channel is mixed inside the decoder,
  // before synthesis, where it costs least.
  auto* mpeg = dynamic_cast<MpegFileReader*>(source);
  if (mpeg != nullptr && target == 1 && mpeg->MixToMono()) {
    sourceChannels = 1;
  }
  if (static_cast<int>(sourceChannels) != target) {
    auto* broker = new (std::nothrow) ChannelBrokerMorph(target);
    if (broker == nullptr) return kOutOfMemory;
    InsertAfter(source, broker);
  }

  if (rate == 0 || rate == sourceRate) return kOk;
  auto* resampler = new (std::nothrow) ResamplingMorph(rate, ResamplingMorph::kConversionQuality);
  if (resampler == nullptr) return kOutOfMemory;
  // Resample where the chain carries fewer channels.
  if (static_cast<int>(sourceChannels) < target) {
    InsertAfter(source, resampler);
  } else {
    InsertBefore(sink, resampler);
  }
  return kOk;
}

ResultCode InsertReadAhead(Source* source, FileWriterSink* sink) {
  const bool encoding = dynamic_cast<EncoderFileWriter*>(sink) != nullptr;
  // A third thread would only compete with the two that share the work.
  if (!encoding && dynamic_cast<MpegFileReader*>(source) != nullptr) return kOk;
  auto* readAhead = new (std::nothrow) ReadAheadMorph;
  if (readAhead == nullptr) return kOutOfMemory;
  if (encoding) {
    InsertBefore(sink, readAhead);
  } else {
    InsertAfter(source, readAhead);
  }
  return kOk;
}

}  // namespace audio
