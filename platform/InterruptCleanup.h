// What an interrupted process leaves behind: the temporary outputs that
// exist at that moment are removed before it ends (where the system lets a
// handler remove them), so that Ctrl-C never leaves a half-written file.
#pragma once

#include <string>

namespace audio::platform {

// From here on SIGINT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and closing the
// console on Windows) remove every temporary output before the process ends,
// and so does an end through std::terminate. A closed pipe or terminal on
// stdout or stderr no longer ends the process (SIGPIPE is ignored); writes to
// it just fail. Only a program calls this: a library leaves the process's
// signals to its host.
void InstallInterruptCleanup();

// True once an interrupt arrived (where the handler cannot end the process by
// itself, the conversions stop at their next block).
bool Interrupted();

// The list the handler cleans up: a slot for `path` (registered before the
// file exists, so that no interrupt can leave it behind), or -1 when the
// list is full or the platform needs none. Unregistering -1 does nothing.
[[nodiscard]] int RegisterTemporaryFile(const std::string& path);
void UnregisterTemporaryFile(int slot);

}  // namespace audio::platform
