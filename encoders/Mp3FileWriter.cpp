#include "encoders/Mp3FileWriter.h"

#include <cstring>
#include <new>
#include <utility>

#include "encoders/EncoderResampling.h"

namespace audio {
namespace {

u32 ModeFromVariant(i32 writerVariant) {
  switch (writerVariant) {
    case 0:
      return BladeEncoder::kConstantBitRate;
    case 1:
      return BladeEncoder::kAverageBitRate;
    default:
      return BladeEncoder::kVariableBitRate;
  }
}

}  // namespace

Mp3FileWriter::Mp3FileWriter(FileHandle file, const char* path, const char* subFormat,
                             const FileFormatDesc* desc, std::unique_ptr<char[]> pathCopy)
    : FileWriterSink(file, path, subFormat, desc), path_(std::move(pathCopy)) {}

Sink* Mp3FileWriter::Open(FileHandle file, const char* path, const char* subFormat,
                          const FileFormatDesc* desc) {
  // Copied before the writer exists: once constructed it owns the file, and a
  // failure after that would close the file the caller still closes.
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  std::unique_ptr<char[]> pathCopy(new (std::nothrow) char[length + 1]);
  if (!pathCopy) return nullptr;
  if (length > 0) std::memcpy(pathCopy.get(), path, length);
  pathCopy[length] = '\0';
  return new (std::nothrow) Mp3FileWriter(file, path, subFormat, desc, std::move(pathCopy));
}

ResultCode Mp3FileWriter::Write(float** samples, u32 frames) {
  frameCount += frames;
  return encoder_.Feed(samples, frames, quantizer.get(), file());
}

ResultCode Mp3FileWriter::Run() {
  ResultCode result = CheckFormat();
  if (Failed(result)) return result;
  result = encoder_.Setup(rate, subFormat(), static_cast<u32>(channels),
                          ModeFromVariant(desc()->writerVariant));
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
  result = encoder_.StartStream();
  if (Failed(result)) {
    encoder_.Unload();
    return result;
  }

  result = PullSink::Run();
  const ResultCode finished = encoder_.Finish(file());
  if (!Failed(result)) result = finished;

  resampler.reset();
  // The library rewrites the start of the finished file, so it must be
  // complete and closed first.
  CloseFile();
  const ResultCode header = encoder_.WriteVbrHeader(path_.get());
  if (!Failed(result)) result = header;
  encoder_.Unload();
  return result;
}

}  // namespace audio
