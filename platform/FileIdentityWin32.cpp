#ifdef _WIN32

#include <windows.h>

#include "platform/FileIdentity.h"
#include "platform/PathEncoding.h"

namespace audio::platform {

bool GetFileIdentity(const char* path, FileIdentity* identity) {
  if (path == nullptr) return false;
  // Opened only to ask for its identity: no read or write access is asked
  // for, and every kind of sharing is allowed, so a file another program
  // holds open can still be examined.
  HANDLE handle = CreateFileForPath(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (ok == FALSE) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsSameExistingFile(const char* a, const char* b) {
  FileIdentity first;
  FileIdentity second;
  return GetFileIdentity(a, &first) && GetFileIdentity(b, &second) && first == second;
}

}  // namespace audio::platform

#endif  // _WIN32
