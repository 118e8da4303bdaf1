/*
 * Keeps the per-thread choice of path encoding and the process-wide test switch, and turns paths
 * into forms the system and outside libraries can open. ScopedUtf8Paths and ScopedNoNarrowNames
 * save the flag they find and restore it when destroyed, so nested scopes unwind correctly.
 * WidePath, CreateFileForPath and NarrowPathForLibraries read the flags at each call.
 */
#include "platform/PathEncoding.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace audio::platform {
namespace {

// This is per thread, so a UTF-8 scope on one thread leaves the ANSI calls of another untouched.
thread_local bool utf8Paths = false;
// Process-wide: a writer may finish its file on a thread of its own.
std::atomic<bool> noNarrowNames{false};

bool IsPlainAscii(const char* path) {
  for (const char* c = path; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
  }
  return true;
}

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

// exchange sets the flag and returns its old value in one step, and the destructor puts that value
// back.
ScopedNoNarrowNames::ScopedNoNarrowNames() : previous_(noNarrowNames.exchange(true)) {}

ScopedNoNarrowNames::~ScopedNoNarrowNames() {
  noNarrowNames = previous_;
}

#ifndef _WIN32
bool NarrowPathForLibraries(const char* path, std::string* narrow) {
  *narrow = path != nullptr ? path : "";
  // Bytes reach libraries unchanged here, so only the test switch can refuse a name, and then only
  // a name that is not plain ASCII.
  return !noNarrowNames || IsPlainAscii(narrow->c_str());
}
#else
bool NarrowPathForLibraries(const char* path, std::string* narrow) {
  *narrow = path != nullptr ? path : "";
  const bool plain = IsPlainAscii(narrow->c_str());
  if (noNarrowNames) return plain;
  // A process whose code page is UTF-8 spells every name as it is.
  if (!utf8Paths || plain || ::GetACP() == CP_UTF8) return true;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return false;
  // The first call returns the buffer size including the terminator. A second result not below
  // that is a required size, not a written name, so it is refused.
  const DWORD length = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (length == 0) return false;
  std::wstring shortName(length, L'\0');
  const DWORD written = ::GetShortPathNameW(wide.c_str(), &shortName[0], length);
  if (written == 0 || written >= length) return false;
  shortName.resize(written);
  // Only a name the ANSI code page spells exactly helps.
  BOOL lossy = FALSE;
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortName.c_str(), -1,
                                         nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  std::string converted(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortName.c_str(), -1, &converted[0], size,
                        nullptr, &lossy);
  // size counts the terminating null, which is dropped here.
  converted.resize(static_cast<size_t>(size - 1));
  *narrow = converted;
  return true;
}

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
