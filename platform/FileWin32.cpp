/*
 * Implements the file calls of File.h on Win32 handles, carried in a FileHandle by a cast, with
 * paths opened through CreateFileForPath. Every opener refuses a null path, and reading refuses
 * any handle whose type is not a disk file. Reads and writes are single ReadFile and WriteFile
 * calls, so a read may deliver less than asked and ReadAt's loop goes on. Failures leave their
 * code for GetLastError, which LastFileError reads and DescribeFileError turns into the system's
 * message.
 */
#ifdef _WIN32

#include <windows.h>

#include <cstdio>

#include "platform/File.h"
#include "platform/PathEncoding.h"

namespace audio::platform {
namespace {

HANDLE ToHandle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

const char* TypeReason(DWORD type) {
  switch (type) {
    case FILE_TYPE_DISK:
      return nullptr;
    case FILE_TYPE_PIPE:
      return "not a regular file (a pipe)";
    case FILE_TYPE_CHAR:
      return "not a regular file (a character device)";
    default:
      return "not a regular file";
  }
}

}  // namespace

const char* NotRegularFileReason(const char* path) {
  if (path == nullptr) return nullptr;
  // No access asked for: the type is all that is wanted.
  HANDLE handle = CreateFileForPath(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  // A path that cannot be opened gives null, as one that cannot be examined must.
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Folders, reachable through the backup-semantics flag, count as disk files like regular files,
  // so both give null.
  const char* reason = TypeReason(::GetFileType(handle));
  ::CloseHandle(handle);
  return reason;
}

FileHandle OpenFileForReading(const char* path) {
  if (path == nullptr) return kInvalidFile;
  // Sharing reading only: while another holds the file open for writing this open fails, and no
  // one can open it for writing while it is held.
  HANDLE handle =
      CreateFileForPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return kInvalidFile;
  // Pipes and devices (CON, NUL, COM1) would block or never end.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return kInvalidFile;
  }
  return reinterpret_cast<FileHandle>(handle);
}

FileHandle CreateFileForWriting(const char* path) {
  if (path == nullptr) return kInvalidFile;
  // Share mode 0: no other open of the file succeeds while this handle is held.
  HANDLE handle = CreateFileForPath(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL);
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

FileHandle OpenFileForUpdate(const char* path) {
  if (path == nullptr) return kInvalidFile;
  HANDLE handle = CreateFileForPath(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

bool FileRead(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  DWORD done = 0;
  // One call, unlike the POSIX loop; a failure reports no bytes read, whatever arrived.
  const BOOL ok = ::ReadFile(ToHandle(file), buffer, size, &done, nullptr);
  *bytesRead = ok ? done : 0;
  return ok != FALSE;
}

int LastFileError() {
  const DWORD error = ::GetLastError();
  // A code of 0 becomes ERROR_READ_FAULT, since the returned code must mark a failure.
  return error != 0 ? static_cast<int>(error) : static_cast<int>(ERROR_READ_FAULT);
}

void DescribeFileError(int error, char* text, std::size_t size) {
  if (size == 0) return;
  DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, static_cast<DWORD>(size), nullptr);
  // Trailing line breaks, periods and spaces are stripped so the text fits inside a tool's own
  // sentence.
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == '.' || text[length - 1] == ' ')) {
    --length;
  }
  // FormatMessage gives 0 when it has no text for the code or the buffer is too small; the number
  // is printed instead.
  if (length == 0) {
    std::snprintf(text, size, "system error %d", error);
    return;
  }
  // The returned length leaves out the terminator, so after stripping it is below size and the
  // zero lands right after the kept text.
  text[length < size ? length : size - 1] = '\0';
}

bool FileWrite(FileHandle file, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten) {
  DWORD done = 0;
  const BOOL ok = ::WriteFile(ToHandle(file), buffer, size, &done, nullptr);
  *bytesWritten = ok ? done : 0;
  // WriteFile can succeed with fewer bytes than asked; that short write counts as a failure.
  return ok != FALSE && done == size;
}

std::int64_t FileSeek(FileHandle file, std::int64_t offset, SeekOrigin origin) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  const DWORD method = origin == SeekOrigin::kBegin ? FILE_BEGIN : FILE_CURRENT;
  if (!::SetFilePointerEx(ToHandle(file), distance, &position, method)) return -1;
  return position.QuadPart;
}

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(ToHandle(file), &size)) return -1;
  return size.QuadPart;
}

bool FileClose(FileHandle file) {
  if (file == kInvalidFile) return true;
  return ::CloseHandle(ToHandle(file)) != FALSE;
}

bool FileSync(FileHandle file) {
  return ::FlushFileBuffers(ToHandle(file)) != FALSE;
}

bool SyncFileAt(const char* path) {
  if (path == nullptr) return false;
  // Flushing needs write access; the others may go on reading and writing.
  HANDLE handle = CreateFileForPath(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool synced = ::FlushFileBuffers(handle) != FALSE;
  // The flush's code is put back after a close that succeeds, which may change it, so
  // LastFileError reports why the flush failed.
  const DWORD error = ::GetLastError();
  if (::CloseHandle(handle) == FALSE)
    synced = false;
  else
    ::SetLastError(error);
  return synced;
}

}  // namespace audio::platform

#endif  // _WIN32
