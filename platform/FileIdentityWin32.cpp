#ifdef _WIN32

#include <windows.h>

#include "platform/FileIdentity.h"

namespace audio::platform {
namespace {

// Opens a path only to ask for its identity: no read or write access is asked
// for, and every kind of sharing is allowed, so a file another program holds
// open can still be examined.
bool QueryIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = ::GetFileInformationByHandle(handle, info);
  ::CloseHandle(handle);
  return ok != FALSE;
}

}  // namespace

bool IsSameExistingFile(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!QueryIdentity(a, &first) || !QueryIdentity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace audio::platform

#endif  // _WIN32
