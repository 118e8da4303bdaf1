#include "encoders/Mp2FileWriter.h"

#include <new>

namespace audio {

Mp2FileWriter::Mp2FileWriter(FileHandle file, const char* path, const char* subFormat,
                             const FileFormatDesc* desc)
    : EncoderFileWriter(file, path, subFormat, desc, encoder_) {}

Sink* Mp2FileWriter::Open(FileHandle file, const char* path, const char* subFormat,
                          const FileFormatDesc* desc) {
  return new (std::nothrow) Mp2FileWriter(file, path, subFormat, desc);
}

ResultCode Mp2FileWriter::Write(float** samples, u32 frames) {
  if (!encoder_.IsOpen()) return kInvalidSequence;
  return EncoderFileWriter::Write(samples, frames);
}

}  // namespace audio
