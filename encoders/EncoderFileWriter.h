// The base of the writers whose encoder lives in a library loaded for the
// duration of one Run: it runs the transfer through the writer's encoder
// adapter, resampling to the rate the encoder chose.
#pragma once

#include "core/FileWriterSink.h"
#include "encoders/EncoderAdapter.h"

namespace audio {

class EncoderFileWriter : public FileWriterSink {
 public:
  // `encoder` is a member of the derived writer; it is only used from Run and
  // Write, never while either object is being built or destroyed.
  EncoderFileWriter(FileHandle file, const char* path, const char* subFormat,
                    const FileFormatDesc* desc, EncoderAdapter& encoder);

  // Counts the frames and feeds them to the encoder.
  ResultCode Write(float** channels, u32 frames) override;
  // Sets the encoder up, resamples to its rate, starts it, pulls the stream
  // through it, finishes it, completes the file and unloads the library. The
  // library is released on every path once it was loaded.
  ResultCode Run() override;

 protected:
  // What the writer does to the output once the encoder has finished, before
  // the library is unloaded.
  virtual ResultCode CompleteFile() { return kOk; }

 private:
  EncoderAdapter& encoder_;
};

}  // namespace audio
