#ifdef _WIN32

#include <windows.h>

#include <atomic>

#include "platform/InterruptCleanup.h"

namespace audio::platform {
namespace {

// An open file cannot be deleted on Windows, so an interrupt only raises this
// flag; each conversion stops at its next block and removes its own file.
std::atomic<bool> gInterrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    gInterrupted.store(true);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int RegisterTemporaryFile(const std::string&) {
  return -1;
}

void UnregisterTemporaryFile(int) {}

void InstallInterruptCleanup() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() {
  return gInterrupted.load();
}

}  // namespace audio::platform

#endif  // _WIN32
