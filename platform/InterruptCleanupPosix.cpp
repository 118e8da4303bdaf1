#ifndef _WIN32

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/InterruptCleanup.h"

namespace audio::platform {
namespace {

// The temporary files that exist right now, for the signal handler: it may
// only read plain memory and call async-signal-safe functions.
constexpr int kSlots = 128;
constexpr size_t kMaxPath = 4096;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[kMaxPath];
};
Slot gSlots[kSlots];
volatile std::sig_atomic_t gInterrupted = 0;

void RemoveTemporaryFiles() {
  for (Slot& slot : gSlots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
}

std::terminate_handler gPreviousTerminate = nullptr;

// An uncaught exception ends the process without unwinding: the temporary
// files go first.
void OnTerminate() {
  RemoveTemporaryFiles();
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

extern "C" void OnInterrupt(int signal) {
  gInterrupted = 1;
  RemoveTemporaryFiles();
  // End the way the signal would have ended the process, so that the shell
  // sees an interrupted program.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

int RegisterTemporaryFile(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (gSlots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
      gSlots[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void UnregisterTemporaryFile(int slot) {
  if (slot >= 0) gSlots[slot].state.store(0);
}

void InstallInterruptCleanup() {
  ::signal(SIGPIPE, SIG_IGN);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

bool Interrupted() {
  return gInterrupted != 0;
}

}  // namespace audio::platform

#endif  // !_WIN32
