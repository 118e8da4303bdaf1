// Writes RIFF WAVE files: the format, the samples and the metadata chunks
// that the upstream's tags call for.
#pragma once

#include "core/FileWriterSink.h"

namespace audio {

class WavWriter : public FileWriterSink {
 public:
  WavWriter(FileHandle file, const char* path, const WriterSettings& settings,
            const FileFormatDesc* desc)
      : FileWriterSink(file, path, settings, desc) {}

  // Writes the leading chunks, pumps the stream, writes the trailing chunks
  // and patches the sizes; streaming, it writes every chunk before the
  // samples with the sizes left open and goes back to nothing.
  [[nodiscard]] ResultCode Run() override;
};

}  // namespace audio
