// One conversion as the library's exports ask for it: the input and output
// paths, the sub-format, the wanted channels and rate and the format indexes,
// with every core of the machine. The planning is ConversionPlanner's.
#pragma once

#include "api/ConversionPlanner.h"
#include "core/FormatRegistry.h"
#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

class AudioConverter {
 public:
  explicit AudioConverter(const FormatRegistry& registry);

  // `channels` and `rate` describe the wanted output (0 keeps the input's);
  // `dstIndex` kAutoFormat takes the writer of the output's extension, an
  // index without a writer is kInvalidParameter. `subFormat` is looked up in
  // the writer's list here, once (null or empty: its default; a name it does
  // not list fails the conversion with kUnsupportedDataFormat). The
  // quantizer is the library's current mode.
  [[nodiscard]] ResultCode Convert(const char* inPath, const char* outPath, const char* subFormat,
                                   int channels, u32 rate, int srcIndex, int dstIndex);
  [[nodiscard]] ResultCode Convert(const ConversionRequest& request);

 private:
  const FormatRegistry& registry_;
};

}  // namespace audio
