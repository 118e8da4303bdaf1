#ifdef _WIN32

#include <windows.h>

#include "platform/LibraryScratchFile.h"

namespace audio::platform {
namespace {

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The temporary folder spelled in ASCII: as it is, or by its short name.
std::wstring AsciiTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring path(folder, length);
  if (IsAscii(path)) return path;
  wchar_t shortName[MAX_PATH + 1];
  const DWORD shortLength = ::GetShortPathNameW(path.c_str(), shortName, MAX_PATH + 1);
  if (shortLength == 0 || shortLength > MAX_PATH) return {};
  path.assign(shortName, shortLength);
  return IsAscii(path) ? path : std::wstring();
}

}  // namespace

LibraryScratchFile::LibraryScratchFile() {
  const std::wstring folder = AsciiTemporaryFolder();
  if (folder.empty()) return;
  // Creates the file under a name no other caller holds.
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(folder.c_str(), L"aud", 0, name) == 0) return;
  const std::wstring wide(name);
  if (!IsAscii(wide)) {
    ::DeleteFileW(name);
    return;
  }
  for (wchar_t c : wide) path_.push_back(static_cast<char>(c));
}

LibraryScratchFile::~LibraryScratchFile() {
  if (!path_.empty()) ::DeleteFileA(path_.c_str());
}

}  // namespace audio::platform

#endif
