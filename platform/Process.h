// The processes of this machine, as far as the tool's cleanup asks about
// them.
#pragma once

namespace audio::platform {

// This process's id.
unsigned CurrentProcessId();

// False only when the system says that no process of that id runs; true when
// it runs or when that cannot be told (a process of another user, an id the
// system does not hand out), so that its files are left alone.
bool ProcessMayRun(unsigned process);

}  // namespace audio::platform
