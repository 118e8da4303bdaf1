#include "api/AudioConverter.h"

namespace audio {

AudioConverter::AudioConverter(const FormatRegistry& registry) : registry_(registry) {}

ResultCode AudioConverter::Convert(const char* inPath, const char* outPath, const char* subFormat,
                                   int channels, u32 rate, int srcIndex, int dstIndex) {
  ConversionRequest request;
  request.inPath = inPath;
  request.outPath = outPath;
  request.subFormat = subFormat;
  request.channels = channels;
  request.rate = rate;
  request.readerIndex = srcIndex;
  request.writerIndex = dstIndex;
  request.threadBudget = kAllCores;
  // The fixed exports write the tags they always wrote.
  request.tags = TagWriting::kClassic;
  return Convert(request);
}

ResultCode AudioConverter::Convert(const ConversionRequest& request) {
  return RunConversion(registry_, request);
}

}  // namespace audio
