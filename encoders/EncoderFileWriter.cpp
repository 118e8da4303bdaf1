#include "encoders/EncoderFileWriter.h"

#include <memory>

#include "encoders/EncoderResampling.h"

namespace audio {

EncoderFileWriter::EncoderFileWriter(FileHandle file, const char* path, const char* subFormat,
                                     const FileFormatDesc* desc, EncoderAdapter& encoder)
    : FileWriterSink(file, path, subFormat, desc), encoder_(encoder) {}

ResultCode EncoderFileWriter::Write(float** samples, u32 frames) {
  writtenFrames += frames;
  return encoder_.Feed(samples, frames, quantizer.get(), file());
}

ResultCode EncoderFileWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) return result;
  // CheckFormat has found the sub-format in the descriptor's list.
  result = encoder_.SetupStream(rate, *subFormatEntry(), static_cast<u32>(channels),
                                desc()->writerVariant);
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
  const ResultCode finished = encoder_.Finish(file());
  if (!Failed(result)) result = finished;

  resampler.reset();
  const ResultCode completed = CompleteFile();
  if (!Failed(result)) result = completed;
  encoder_.Unload();
  return result;
}

}  // namespace audio
