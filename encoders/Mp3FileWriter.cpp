#include "encoders/Mp3FileWriter.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/File.h"
#include "platform/LibraryScratchFile.h"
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

namespace {

// Room for the first frame: the largest Layer III frame is 2881 bytes.
constexpr u32 kFirstFrameRoom = 4096;

bool WriteAt(platform::FileHandle file, u64 offset, const u8* data, u32 size) {
  u32 written = 0;
  return platform::FileSeek(file, static_cast<i64>(offset), platform::SeekOrigin::kBegin) ==
             static_cast<i64>(offset) &&
         platform::FileWrite(file, data, size, &written) && written == size;
}

}  // namespace

ResultCode Mp3FileWriter::CompleteFile() {
  // A stream goes out as it is encoded: nothing to rewrite.
  if (streaming()) return kOk;
  std::string narrowPath;
  if (!platform::NarrowPathForLibraries(path_.get(), &narrowPath)) {
    return CompleteThroughScratch();
  }
  // The library writes its header over the start of the file, where it takes
  // the first frame to be. With a tag in front, a copy of the frame goes
  // there for the rewrite, and the tag and the rewritten frame go back to
  // their places afterwards.
  const std::vector<u8>& tag = tagHead();
  const u32 tagBytes = static_cast<u32>(tag.size());
  u8 frame[kFirstFrameRoom];
  u32 frameBytes = 0;
  if (tagBytes > 0) {
    int readError = 0;
    frameBytes = platform::ReadAt(file(), tagBytes, frame, sizeof frame, &readError);
    if (readError != 0) return kCantWriteFile;
    // No frame at all: nothing to rewrite.
    if (frameBytes == 0) return kOk;
    if (!WriteAt(file(), 0, frame, frameBytes)) return kCantWriteFile;
  }
  // The library rewrites the start of the finished file, so it must be
  // complete and closed first.
  const ResultCode closed = CloseFile();
  if (Failed(closed)) return closed;
  bool rewritten = false;
  const ResultCode header = encoder_.WriteVbrHeader(narrowPath.c_str(), &rewritten);
  if (tagBytes > 0) {
    // Put back whatever the library did.
    platform::ScopedFile file(platform::OpenFileForUpdate(path_.get()));
    int readError = 0;
    if (!file.IsOpen() ||
        platform::ReadAt(file.Get(), 0, frame, frameBytes, &readError) != frameBytes ||
        !WriteAt(file.Get(), 0, tag.data(), tagBytes) ||
        !WriteAt(file.Get(), tagBytes, frame, frameBytes) ||
        (OutputSync() && !platform::FileSync(file.Get())) || !platform::FileClose(file.Release())) {
      return kCantWriteFile;
    }
    return header;
  }
  if (Failed(header)) return header;
  // The rewrite went through the library's own handle, which it closed
  // without flushing.
  if (rewritten && OutputSync() && !platform::SyncFileAt(path_.get())) return kCantWriteFile;
  return kOk;
}

ResultCode Mp3FileWriter::CompleteThroughScratch() {
  // The library can only open files by narrow names, and this one has none:
  // it rewrites a copy of the first frame in a file with a plain name, and
  // the rewritten frame goes back in place through our own handle.
  const u32 tagBytes = static_cast<u32>(tagHead().size());
  u8 frame[kFirstFrameRoom];
  int readError = 0;
  const u32 frameBytes = platform::ReadAt(file(), tagBytes, frame, sizeof frame, &readError);
  if (readError != 0) return kCantWriteFile;
  // No frame at all: nothing to rewrite.
  if (frameBytes == 0) return CloseFile();
  const platform::LibraryScratchFile scratch;
  if (scratch.path().empty()) return kCantWriteFile;
  {
    platform::ScopedFile copy(platform::OpenFileForUpdate(scratch.path().c_str()));
    if (!copy.IsOpen() || !WriteAt(copy.Get(), 0, frame, frameBytes) ||
        !platform::FileClose(copy.Release())) {
      return kCantWriteFile;
    }
  }
  bool rewritten = false;
  const ResultCode header = encoder_.WriteVbrHeader(scratch.path().c_str(), &rewritten);
  if (Failed(header)) return header;
  if (rewritten) {
    platform::ScopedFile copy(platform::OpenFileForReading(scratch.path().c_str()));
    if (!copy.IsOpen() ||
        platform::ReadAt(copy.Get(), 0, frame, frameBytes, &readError) != frameBytes ||
        !WriteAt(file(), tagBytes, frame, frameBytes)) {
      return kCantWriteFile;
    }
  }
  return CloseFile();
}

}  // namespace audio
