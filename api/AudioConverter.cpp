#include "api/AudioConverter.h"

#include "core/Quantizer.h"

namespace audio {

AudioConverter::AudioConverter(const FormatRegistry& registry) : registry_(registry) {}

ResultCode AudioConverter::Convert(const char* inPath, const char* outPath, const char* subFormat,
                                   int channels, u32 rate, int srcIndex, int dstIndex) {
  ConversionRequest request;
  request.inPath = inPath;
  request.outPath = outPath;
  // A path without a writer of its type fails in the conversion, after the
  // input was read.
  if (dstIndex != kAutoFormat || outPath != nullptr) {
    const ResultCode chosen = registry_.WriterAt(outPath, dstIndex, &request.writer);
    if (chosen == kInvalidParameter) return chosen;
  }
  if (request.writer != nullptr) {
    request.subFormat = SubFormatNamed(request.writer->subFormats, subFormat);
  }
  request.quantizerMode = GetQuantizerMode();
  request.channels = channels;
  request.rate = rate;
  request.readerIndex = srcIndex;
  request.threadBudget = kAllCores;
  // The fixed exports write the tags they always wrote.
  request.tags = TagWriting::kClassic;
  return Convert(request);
}

ResultCode AudioConverter::Convert(const ConversionRequest& request) {
  return RunConversion(registry_, request);
}

}  // namespace audio
