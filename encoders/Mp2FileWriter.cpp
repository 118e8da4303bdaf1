#include "encoders/Mp2FileWriter.h"

#include <memory>
#include <new>

#include "encoders/EncoderResampling.h"

namespace audio {

Mp2FileWriter::Mp2FileWriter(FileHandle file, const char* path, const char* subFormat,
                             const FileFormatDesc* desc)
    : FileWriterSink(file, path, subFormat, desc) {}

Sink* Mp2FileWriter::Open(FileHandle file, const char* path, const char* subFormat,
                          const FileFormatDesc* desc) {
  return new (std::nothrow) Mp2FileWriter(file, path, subFormat, desc);
}

ResultCode Mp2FileWriter::Write(float** samples, u32 frames) {
  if (!encoder_.IsOpen()) return kInvalidSequence;
  frameCount += frames;
  return encoder_.Feed(samples, frames);
}

ResultCode Mp2FileWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) return result;
  result = encoder_.Setup(rate, subFormat(), static_cast<u32>(channels));
  if (Failed(result)) return result;

  std::unique_ptr<ResamplingMorph> resampler;
  if (!ResampleForEncoder(this, encoder_.sampleRate, &resampler)) {
    encoder_.Unload();
    return kOutOfMemory;
  }

  if (!CreateQuantizer(static_cast<u32>(channels), rate)) {
    encoder_.Unload();
    return kOutOfMemory;
  }
  result = encoder_.Start(file());
  if (Failed(result)) {
    encoder_.Unload();
    return result;
  }

  result = PullSink::Run();
  const ResultCode finished = encoder_.Finish();
  if (!Failed(result)) result = finished;

  resampler.reset();
  encoder_.Unload();
  return result;
}

}  // namespace audio
