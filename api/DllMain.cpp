#ifdef _WIN32

#include <windows.h>

// The library needs nothing at attach or detach: its registry is built by a
// static initialiser.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

#endif  // _WIN32
