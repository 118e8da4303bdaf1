/*
 * Gives this process's Windows id and tells whether an id may still run, answering yes unless the
 * system shows the process ended or never existed.
 */
#ifdef _WIN32

#include <windows.h>

#include "platform/Process.h"

namespace audio::platform {

unsigned CurrentProcessId() {
  return static_cast<unsigned>(::GetCurrentProcessId());
}

bool ProcessMayRun(unsigned process) {
  HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  // ERROR_INVALID_PARAMETER means no process has this id, so the answer is no. Any other failure,
  // such as denied access, leaves it possibly running.
  if (handle == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  ::CloseHandle(handle);
  return !ended;
}

}  // namespace audio::platform

#endif  // _WIN32
