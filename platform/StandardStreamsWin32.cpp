/*
 * The Windows standard-stream helpers. The temporary folder comes from GetTempPathA without its
 * final separator. Reads of the standard input treat a closed pipe as its end. The standard output
 * handle is duplicated. A test compares volume serial and file index to tell whether the standard
 * output is a given file.
 */
#ifdef _WIN32

#include <windows.h>

#include <cstdint>

#include "platform/File.h"
#include "platform/StandardStreams.h"

namespace audio::platform {

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  // Zero is a failure, and a length above MAX_PATH is the size the path would need, which this
  // buffer cannot hold; either way the current folder "." is used.
  if (length == 0 || length > MAX_PATH) return ".";
  std::string path(folder, length);
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

bool ReadStandardInput(char* buffer, std::uint32_t size, std::uint32_t* got, std::string* reason) {
  DWORD n = 0;
  if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, size, &n, nullptr)) {
    // The writer of a pipe closing it is its end.
    const DWORD error = ::GetLastError();
    if (error != ERROR_BROKEN_PIPE) {
      *reason = "the standard input: " + FileErrorText(static_cast<int>(error));
      return false;
    }
    // A broken pipe reads as zero bytes, which callers take as the end of the input.
    n = 0;
  }
  *got = n;
  return true;
}

FileHandle DuplicateStandardOutput(std::string* reason) {
  HANDLE copy = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  // The copy keeps the same access rights, and FALSE keeps it from being inherited by child
  // processes.
  if (!::DuplicateHandle(process, ::GetStdHandle(STD_OUTPUT_HANDLE), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    *reason = "the standard output: " + FileErrorText(static_cast<int>(::GetLastError()));
    return kInvalidFile;
  }
  return reinterpret_cast<FileHandle>(copy);
}

bool StandardOutputIs(const std::string& path) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // Only a disk file can be the input, so consoles and pipes answer false at once.
  if (::GetFileType(out) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION outInfo;
  if (!::GetFileInformationByHandle(out, &outInfo)) return false;
  // Access 0 asks only for attributes, and full sharing lets the open succeed beside handles
  // already open. Backup semantics lets a folder be opened as well.
  const HANDLE file =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A path that cannot be opened counts as a different file.
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION fileInfo;
  const bool known = ::GetFileInformationByHandle(file, &fileInfo) != 0;
  ::CloseHandle(file);
  // The same volume serial and 64-bit file index mean the same file, whatever path reached it.
  return known && outInfo.dwVolumeSerialNumber == fileInfo.dwVolumeSerialNumber &&
         outInfo.nFileIndexHigh == fileInfo.nFileIndexHigh &&
         outInfo.nFileIndexLow == fileInfo.nFileIndexLow;
}

}  // namespace audio::platform

#endif  // _WIN32
