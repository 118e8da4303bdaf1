// The file operations the library needs, over the host system's own calls.
// Offsets are byte positions from the start of the file.
#pragma once

#include <cstdint>

namespace audio::platform {

// An open file: a Win32 handle on Windows, a descriptor on POSIX systems.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

enum class SeekOrigin { kBegin, kCurrent };

// Opens an existing file for reading; others may read it at the same time.
FileHandle OpenFileForReading(const char* path);
// Creates a file for reading and writing, truncating an existing one.
FileHandle CreateFileForWriting(const char* path);

// Reads up to `size` bytes; false on an error. `*bytesRead` is 0 at the end.
bool FileRead(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
// Writes `size` bytes; false on an error or a short write.
bool FileWrite(FileHandle file, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten);
// Moves the position; returns the new position, or -1 on an error.
std::int64_t FileSeek(FileHandle file, std::int64_t offset, SeekOrigin origin);
// The size in bytes, or -1 on an error.
std::int64_t FileSize(FileHandle file);
void FileClose(FileHandle file);

// Reads up to `size` bytes at `offset`, going on after reads that deliver less
// than asked; gives the number of bytes read, short only at the end of the file
// or on an error (0 when the seek fails). An empty request touches nothing.
std::uint32_t ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t size);

// Owns a handle and closes it when it goes out of scope.
class ScopedFile {
 public:
  explicit ScopedFile(FileHandle file = kInvalidFile) : file_(file) {}
  ~ScopedFile() { Reset(); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  FileHandle Get() const { return file_; }
  bool IsOpen() const { return file_ != kInvalidFile; }
  FileHandle Release() {
    FileHandle file = file_;
    file_ = kInvalidFile;
    return file;
  }
  void Reset(FileHandle file = kInvalidFile) {
    if (file_ != kInvalidFile) FileClose(file_);
    file_ = file;
  }

 private:
  FileHandle file_;
};

}  // namespace audio::platform
