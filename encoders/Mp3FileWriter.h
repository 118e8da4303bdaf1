// Writes MPEG Layer III files through a BladeEnc-interface encoder library,
// loaded for the duration of one Run. The three MP3 descriptors (constant,
// average and variable bit rate) share this writer.
#pragma once

#include <memory>

#include "encoders/BladeEncoder.h"
#include "encoders/EncoderFileWriter.h"

namespace audio {

class Mp3FileWriter : public EncoderFileWriter {
 public:
  // `pathCopy` is the output path, kept for the library's VBR header.
  Mp3FileWriter(FileHandle file, const char* path, const WriterSettings& settings,
                const FileFormatDesc* desc, std::unique_ptr<char[]> pathCopy);

  // The openWriter of the MP3 descriptors.
  static Sink* Open(FileHandle file, const char* path, const WriterSettings& settings,
                    const FileFormatDesc* desc);

  const BladeEncoder& encoder() const { return encoder_; }

 protected:
  // Closes the file and lets the library write its VBR header into it.
  [[nodiscard]] ResultCode CompleteFile() override;

 private:
  // CompleteFile for a path the library cannot open by a narrow name.
  [[nodiscard]] ResultCode CompleteThroughScratch();

  BladeEncoder encoder_;
  std::unique_ptr<char[]> path_;
};

}  // namespace audio
