/*
 * Counts the processors this process may use: from the affinity mask on Windows, or from
 * sched_getaffinity where CPU_COUNT exists. It falls back to hardware_concurrency, and the result
 * is never below 1.
 */
#include "platform/UsableCores.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace audio::platform {

int UsableCores() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    // Each turn clears the lowest set bit, so the loop runs once per allowed processor; e.g. mask
    // 0b1011 counts 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
#elif defined(CPU_COUNT)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count >= 1) return count;
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency reports 0 when it cannot tell, and 1 is used then.
  return cores >= 1 ? static_cast<int>(cores) : 1;
}

}  // namespace audio::platform
