// One conversion: opens the input and its reader, creates the output and its
// writer, builds the chain between them and runs it.
#pragma once

#include "core/FormatRegistry.h"
#include "core/ResultCode.h"
#include "core/Types.h"

namespace audio {

class AudioConverter {
 public:
  explicit AudioConverter(const FormatRegistry& registry);
  virtual ~AudioConverter() = default;

  virtual ResultCode OpenSource(FileReaderSource** out, const char* path, int formatIndex);
  virtual ResultCode OpenSink(FileWriterSink** out, const char* path, const char* subFormat,
                              int formatIndex);

  // `channels` and `rate` describe the wanted output (0 keeps the input's).
  ResultCode Convert(const char* inPath, const char* outPath, const char* subFormat, int channels,
                     u32 rate, int srcIndex, int dstIndex);

 private:
  const FormatRegistry& registry_;
};

}  // namespace audio
