// Writes big-endian Sun audio files, with the comment tag as annotation.
#pragma once

#include "core/FileWriterSink.h"

namespace audio {

class AuFileWriter : public FileWriterSink {
 public:
  AuFileWriter(FileHandle file, const char* path, const WriterSettings& settings,
               const FileFormatDesc* desc)
      : FileWriterSink(file, path, settings, desc) {}

  // Writes the header, pumps the stream, then patches the data size.
  [[nodiscard]] ResultCode Run() override;
};

}  // namespace audio
