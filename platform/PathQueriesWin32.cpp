/*
 * Windows side of the path queries, using the ANSI calls GetFileAttributesA, CreateFileA,
 * GetFullPathNameA and CreateDirectoryA. Error texts come from FileErrorText with the GetLastError
 * code.
 */
#ifdef _WIN32

#include <windows.h>

#include "platform/File.h"
#include "platform/PathQueries.h"

namespace audio::platform {

bool PathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string WhyCannotRead(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening is the test: the error of a failed open becomes the text, and a successful handle is
  // closed at once.
  if (file == INVALID_HANDLE_VALUE) return FileErrorText(static_cast<int>(::GetLastError()));
  ::CloseHandle(file);
  return {};
}

std::string NotARegularFile(const std::string&) {
  // The library refuses devices and pipes when it opens them.
  return {};
}

bool IsFolderSeparator(char c) {
  return c == '/' || c == '\\';
}

std::string ComparablePath(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // A failed or too long result falls back to the path as given. Either way ASCII letters are
  // lowered and "/" becomes "\", so "C:/Out/A.mp3" and "c:\out\a.mp3" compare equal.
  std::string result = length > 0 && length < sizeof full ? std::string(full, length) : path;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '\\';
  }
  return result;
}

bool MakeFolders(const std::string& path, std::string* reason) {
  // The folders above are made as far as they can be (a drive or a share
  // cannot); a failure there shows in the last one.
  for (std::string::size_type end = 0; end < path.size(); ++end) {
    // A prefix is tried at each separator that is neither first nor doubled. For "C:\out\a" that
    // is "C:" (refused, since it is a drive) and "C:\out".
    if (!IsFolderSeparator(path[end]) || end == 0 || IsFolderSeparator(path[end - 1])) continue;
    ::CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
  }
  if (!::CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A folder that already exists counts as made. Only a missing path or a file of that name
    // fails.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *reason = path + ": " + FileErrorText(static_cast<int>(error));
      return false;
    }
  }
  return true;
}

}  // namespace audio::platform

#endif  // _WIN32
