#ifdef _WIN32

#include <windows.h>

#include "platform/File.h"

namespace audio::platform {
namespace {

HANDLE ToHandle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

FileHandle OpenFileForReading(const char* path) {
  if (path == nullptr) return kInvalidFile;
  HANDLE handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

FileHandle CreateFileForWriting(const char* path) {
  if (path == nullptr) return kInvalidFile;
  HANDLE handle = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

bool FileRead(FileHandle file, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  DWORD done = 0;
  const BOOL ok = ::ReadFile(ToHandle(file), buffer, size, &done, nullptr);
  *bytesRead = ok ? done : 0;
  return ok != FALSE;
}

bool FileWrite(FileHandle file, const void* buffer, std::uint32_t size,
               std::uint32_t* bytesWritten) {
  DWORD done = 0;
  const BOOL ok = ::WriteFile(ToHandle(file), buffer, size, &done, nullptr);
  *bytesWritten = ok ? done : 0;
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

void FileClose(FileHandle file) {
  if (file != kInvalidFile) ::CloseHandle(ToHandle(file));
}

}  // namespace audio::platform

#endif  // _WIN32
