// The library as a host reaches it: loaded at run time from where a host
// keeps it, functions found by their exported names.
#pragma once

#include "Audio.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

using ConvertFn = decltype(&audioWAV2PCM16);
using ConvertMp3Fn = decltype(&audioWAV2MP3);
using IsFailedFn = decltype(&audioIsFailed);
using GetErrorMsgFn = decltype(&audioGetErrorMsg);

#if defined(_WIN32)
// A host ships the DLL beside its program; the build copies it there, and the
// system looks in the program's directory first.
constexpr const char* kLibraryName = "Audio.dll";
inline void* OpenLibrary(const char* name) {
  return reinterpret_cast<void*>(::LoadLibraryA(name));
}
inline void* Lookup(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
inline void CloseLibrary(void* library) {
  ::FreeLibrary(static_cast<HMODULE>(library));
}
#else
constexpr const char* kLibraryName = AUDIO_LIBRARY_PATH;
inline void* OpenLibrary(const char* name) {
  return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}
inline void* Lookup(void* library, const char* name) {
  return ::dlsym(library, name);
}
inline void CloseLibrary(void* library) {
  ::dlclose(library);
}
#endif

// The library open for the life of the object.
class Library {
 public:
  Library() : handle_(OpenLibrary(kLibraryName)) {}
  ~Library() {
    if (handle_ != nullptr) CloseLibrary(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Fn>
  Fn Find(const char* name) const {
    return reinterpret_cast<Fn>(Lookup(handle_, name));
  }

 private:
  void* handle_;
};

}  // namespace host
