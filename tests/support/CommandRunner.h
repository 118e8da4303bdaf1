// Running outside programs (the command-line tool, sox, ffmpeg, lame) through
// the shell and keeping what they print. It uses popen and the POSIX wait
// status, so only the native peer tests include it; nothing built for Windows
// may.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace audio::test {

struct CommandResult {
  int status;          // the exit code; -1 when the command could not run or was killed
  std::string output;  // what it wrote to stdout (and stderr, when kept)
};

inline bool operator==(const CommandResult& a, const CommandResult& b) {
  return a.status == b.status && a.output == b.output;
}
inline void PrintTo(const CommandResult& r, std::ostream* os) {
  *os << "status " << r.status << ", output \"" << r.output << "\"";
}

// Where the command's stderr goes.
enum class ErrorOutput {
  kKept,       // into the output, after stdout's text as it comes
  kDiscarded,  // to /dev/null
  kAsWritten,  // wherever the command itself sends it (the test's stderr unless redirected)
};

// sox seeds its dither afresh on every run, so a file a test makes with it
// would differ from one run to the next, and a threshold met by most of them
// could fail now and then. Its repeatable mode fixes the seed: a test then
// passes or fails the same way every time. A setting of the caller's own
// is kept.
inline void MakeSoxRepeatable() {
  ::setenv("SOX_OPTS", "-R", 0);
}

inline CommandResult RunCommand(const std::string& command,
                                ErrorOutput errors = ErrorOutput::kKept) {
  MakeSoxRepeatable();
  const char* redirect = errors == ErrorOutput::kKept        ? " 2>&1"
                         : errors == ErrorOutput::kDiscarded ? " 2>/dev/null"
                                                             : "";
  CommandResult result{-1, {}};
  FILE* pipe = ::popen((command + redirect).c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// What a command writes to stdout, its complaints dropped.
inline std::string CommandOutput(const std::string& command) {
  return RunCommand(command, ErrorOutput::kDiscarded).output;
}

// Runs a command with everything it prints dropped; its exit code, -1 when it
// could not run or was killed.
inline int RunQuietly(const std::string& command) {
  return RunCommand(command + " >/dev/null", ErrorOutput::kDiscarded).status;
}

}  // namespace audio::test
