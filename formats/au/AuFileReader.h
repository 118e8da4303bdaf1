// Reads Sun/NeXT/DEC audio files of either byte order.
#pragma once

#include "core/FileReaderSource.h"

namespace audio {

class AuFileReader : public FileReaderSource {
 public:
  AuFileReader(FileHandle file, const char* path, const FileFormatDesc* desc)
      : FileReaderSource(file, path, desc) {}

  // Parses the header and the annotation, which becomes the comment tag.
  [[nodiscard]] ResultCode Open() override;
};

}  // namespace audio
