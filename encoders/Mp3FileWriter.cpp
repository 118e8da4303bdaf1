#include "encoders/Mp3FileWriter.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/PathEncoding.h"

namespace audio {

Mp3FileWriter::Mp3FileWriter(FileHandle file, const char* path, const WriterSettings& settings,
                             const FileFormatDesc* desc, std::unique_ptr<char[]> pathCopy)
    : EncoderFileWriter(file, path, settings, desc, encoder_), path_(std::move(pathCopy)) {}

Sink* Mp3FileWriter::Open(FileHandle file, const char* path, const WriterSettings& settings,
                          const FileFormatDesc* desc) {
  // Copied before the writer exists: once constructed it owns the file, and a
  // failure after that would close the file the caller still closes.
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  std::unique_ptr<char[]> pathCopy(new (std::nothrow) char[length + 1]);
  if (!pathCopy) return nullptr;
  if (length > 0) std::memcpy(pathCopy.get(), path, length);
  pathCopy[length] = '\0';
  return new (std::nothrow) Mp3FileWriter(file, path, settings, desc, std::move(pathCopy));
}

ResultCode Mp3FileWriter::CompleteFile() {
  // A stream goes out as it is encoded: nothing to rewrite.
  if (streaming()) return kOk;
  // The library rewrites the start of the finished file, so it must be
  // complete and closed first.
  const ResultCode closed = CloseFile();
  if (Failed(closed)) return closed;
  bool rewritten = false;
  // The library opens the file by name with its narrow-character calls.
  const ResultCode header =
      encoder_.WriteVbrHeader(platform::NarrowPathForLibraries(path_.get()).c_str(), &rewritten);
  if (Failed(header)) return header;
  // The rewrite went through the library's own handle, which it closed
  // without flushing.
  if (rewritten && OutputSync() && !platform::SyncFileAt(path_.get())) return kCantWriteFile;
  return kOk;
}

}  // namespace audio
