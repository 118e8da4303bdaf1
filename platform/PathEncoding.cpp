#include "platform/PathEncoding.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace audio::platform {
namespace {

thread_local bool utf8Paths = false;

}  // namespace

bool PathsAreUtf8() {
  return utf8Paths;
}

ScopedUtf8Paths::ScopedUtf8Paths() : previous_(utf8Paths) {
  utf8Paths = true;
}

ScopedUtf8Paths::~ScopedUtf8Paths() {
  utf8Paths = previous_;
}

#ifdef _WIN32
std::wstring WidePath(const char* path) {
  const UINT codePage = utf8Paths ? CP_UTF8 : CP_ACP;
  // Invalid UTF-8 is refused rather than opened under a name with
  // replacement characters.
  const DWORD flags = utf8Paths ? MB_ERR_INVALID_CHARS : 0;
  const int length = ::MultiByteToWideChar(codePage, flags, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (::MultiByteToWideChar(codePage, flags, path, -1, &wide[0], length) != length) return {};
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

HANDLE CreateFileForPath(const char* path, DWORD access, DWORD share, DWORD disposition,
                         DWORD flags) {
  if (!utf8Paths) return ::CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  const std::wstring wide = WidePath(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
}
#endif

}  // namespace audio::platform
