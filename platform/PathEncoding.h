// How the paths handed to the file calls are encoded: in the system's ANSI
// code page (the six original exports and the tool) or in UTF-8 (the
// general interface). Only Windows tells them apart: it opens UTF-8 paths
// through its wide-character calls. Elsewhere a path is bytes either way.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace audio::platform {

// True while a ScopedUtf8Paths of this thread is alive.
bool PathsAreUtf8();

// Makes the paths of this thread's file calls UTF-8 for its lifetime.
class ScopedUtf8Paths {
 public:
  ScopedUtf8Paths();
  ~ScopedUtf8Paths();
  ScopedUtf8Paths(const ScopedUtf8Paths&) = delete;
  ScopedUtf8Paths& operator=(const ScopedUtf8Paths&) = delete;

 private:
  bool previous_;
};

// For tests: while alive, a path of any thread that is not plain ASCII has
// no narrow name for outside libraries, as on a Windows volume without short
// names, so that the way around it runs on every platform.
class ScopedNoNarrowNames {
 public:
  ScopedNoNarrowNames();
  ~ScopedNoNarrowNames();
  ScopedNoNarrowNames(const ScopedNoNarrowNames&) = delete;
  ScopedNoNarrowNames& operator=(const ScopedNoNarrowNames&) = delete;

 private:
  bool previous_;
};

// A path an outside library can open with its narrow-character calls (an
// encoder library that rewrites the finished file): the path itself, except
// for a UTF-8 path on Windows that the ANSI code page cannot spell, which
// becomes the file's short name where the volume keeps one. False when
// there is no such name (no short names, or one the code page cannot spell
// either). The file must exist.
[[nodiscard]] bool NarrowPathForLibraries(const char* path, std::string* narrow);

#ifdef _WIN32
// The wide form of `path` as this thread's encoding reads it; empty when it
// is not valid in that encoding.
std::wstring WidePath(const char* path);
// CreateFileA with an ANSI path, CreateFileW with the wide form of a UTF-8
// one (ERROR_INVALID_NAME when it is not valid UTF-8).
[[nodiscard]] HANDLE CreateFileForPath(const char* path, DWORD access, DWORD share,
                                       DWORD disposition, DWORD flags);
#endif

}  // namespace audio::platform
