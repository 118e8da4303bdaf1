// The file operations the library needs, over the host system's own calls.
// Offsets are byte positions from the start of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio::platform {

// An open file: a Win32 handle on Windows, a descriptor on POSIX systems.
using FileHandle = std::intptr_t;
constexpr FileHandle kInvalidFile = -1;

enum class SeekOrigin { kBegin, kCurrent };

// Opens an existing regular file for reading; others may read it at the same
// time. Anything else (a folder, a FIFO, a socket, a device) is refused at
// once: a FIFO would block the open or the reads, a device never ends.
[[nodiscard]] FileHandle OpenFileForReading(const char* path);
// Why OpenFileForReading refuses an existing `path` for what it is ("not a
// regular file (a FIFO)"), for people reading a tool's messages; null when
// the path names a regular file or a folder, or cannot be examined. Looks at
// the path without opening it.
const char* NotRegularFileReason(const char* path);
// Creates a file for reading and writing, truncating an existing one.
[[nodiscard]] FileHandle CreateFileForWriting(const char* path);
// Opens an existing file for reading and writing, as it is, for no one else.
[[nodiscard]] FileHandle OpenFileForUpdate(const char* path);

// Reads up to `size` bytes; false on an error. `*bytesRead` is 0 at the end.
[[nodiscard]] bool FileRead(FileHandle file, void* buffer, std::uint32_t size,
                            std::uint32_t* bytesRead);
// The system's code for why the last file call of this thread failed (errno,
// or GetLastError on Windows); never 0, so that it can mark a failure.
int LastFileError();
// The system's text for a code of LastFileError, cut to fit `size` bytes.
void DescribeFileError(int error, char* text, std::size_t size);
// DescribeFileError as a string.
std::string FileErrorText(int error);
// Writes `size` bytes; false on an error or a short write.
[[nodiscard]] bool FileWrite(FileHandle file, const void* buffer, std::uint32_t size,
                             std::uint32_t* bytesWritten);
// Moves the position; returns the new position, or -1 on an error.
[[nodiscard]] std::int64_t FileSeek(FileHandle file, std::int64_t offset, SeekOrigin origin);
// The size in bytes, or -1 on an error.
[[nodiscard]] std::int64_t FileSize(FileHandle file);
// Closes the file; false when the system reports an error in doing so (a
// network file system may report a failed write only here). The handle is
// gone either way.
[[nodiscard]] bool FileClose(FileHandle file);
// Flushes what was written to the file to stable storage (fsync,
// FlushFileBuffers); false when that fails, and the data may be lost.
[[nodiscard]] bool FileSync(FileHandle file);
// FileSync on the existing file `path`, opened for the purpose and closed
// again: for a file another party wrote and closed. False when any step
// fails.
[[nodiscard]] bool SyncFileAt(const char* path);

// Reads up to `size` bytes at `offset`, going on after reads that deliver less
// than asked; gives the number of bytes read, short only at the end of the file
// or on an error (0 when the seek fails). An empty request touches nothing.
// When the seek or a read fails, `*error` (if given) receives the system's
// code (LastFileError); it is left as it was otherwise, so one variable
// collects the first failure of a series of reads.
[[nodiscard]] std::uint32_t ReadAt(FileHandle file, std::uint64_t offset, void* buffer,
                                   std::uint32_t size, int* error = nullptr);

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
    // Unchecked: an output whose close matters is closed by its owner,
    // which looks at the result (FileWriterSink::CloseOutput).
    if (file_ != kInvalidFile) (void)FileClose(file_);
    file_ = file;
  }

 private:
  FileHandle file_;
};

}  // namespace audio::platform
