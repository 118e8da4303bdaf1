/*
 * Creates the MP2 writer, which hands its own encoder to the base as the adapter, and refuses
 * samples until that encoder has started.
 */
#include "encoders/Mp2FileWriter.h"

#include <new>

namespace audio {

Mp2FileWriter::Mp2FileWriter(FileHandle file, const char* path, const WriterSettings& settings,
                             const FileFormatDesc* desc)
    : EncoderFileWriter(file, path, settings, desc, encoder_) {}

Sink* Mp2FileWriter::Open(FileHandle file, const char* path, const WriterSettings& settings,
                          const FileFormatDesc* desc) {
  return new (std::nothrow) Mp2FileWriter(file, path, settings, desc);
}

ResultCode Mp2FileWriter::Write(float** samples, u32 frames) {
  if (!encoder_.IsOpen()) return kInvalidSequence;
  return EncoderFileWriter::Write(samples, frames);
}

}  // namespace audio
