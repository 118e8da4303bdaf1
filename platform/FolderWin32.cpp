/*
 * Windows side of the folder operations: listing uses the ANSI find calls, removal uses
 * DeleteFileA, the current folder comes from _getcwd, and names compare with ASCII case folded.
 */
#ifdef _WIN32

#include <direct.h>
#include <windows.h>

#include "platform/Folder.h"

namespace audio::platform {

std::vector<std::string> RegularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    // Folders (including "." and "..") and reparse points such as links and junctions are left
    // out. Every other entry is counted as a regular file.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      names.push_back(entry.cFileName);
    }
  } while (::FindNextFileA(find, &entry));
  ::FindClose(find);
  return names;
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileA(path.c_str()) != 0;
}

std::string CurrentFolder() {
  char buffer[4096];
  if (::_getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

bool StartsWithDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':';
}

// The lengths must be equal. Only A to Z are folded, so "Song.MP3" matches "song.mp3", while bytes
// of 0x80 and above must match exactly.
bool SameEntryName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace audio::platform

#endif  // _WIN32
