// Writes MPEG Layer II files at a constant bit rate through a toolame-
// interface encoder library, loaded for the duration of one Run. The library
// writes into the output file; this writer never writes bytes of its own.
#pragma once

#include "encoders/EncoderFileWriter.h"
#include "encoders/TooLameEncoder.h"

namespace audio {

class Mp2FileWriter : public EncoderFileWriter {
 public:
  Mp2FileWriter(FileHandle file, const char* path, const WriterSettings& settings,
                const FileFormatDesc* desc);

  // Refuses samples while no encoder is open, before counting them.
  [[nodiscard]] ResultCode Write(float** channels, u32 frames) override;

  // The openWriter of the MP2 descriptor.
  static Sink* Open(FileHandle file, const char* path, const WriterSettings& settings,
                    const FileFormatDesc* desc);

  const TooLameEncoder& encoder() const { return encoder_; }

 private:
  TooLameEncoder encoder_;
};

}  // namespace audio
