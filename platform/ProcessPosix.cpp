#ifndef _WIN32

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Process.h"

namespace audio::platform {

unsigned CurrentProcessId() {
  return static_cast<unsigned>(::getpid());
}

bool ProcessMayRun(unsigned process) {
  if (process > 0x7FFFFFFFu) return true;  // not a pid this system hands out; leave it
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

}  // namespace audio::platform

#endif  // !_WIN32
