// A conversion writes its output to a temporary file beside the target and
// puts it in the target's place only once it is complete, so that a failure
// or an interruption never leaves a broken file behind nor costs an existing
// file of the target's name.
#pragma once

#include <string>

namespace audio::cli {

class OutputFile {
 public:
  OutputFile() = default;
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates a new, empty temporary file in the target's folder whose name has
  // the target's extension, so that the writer chosen by the extension is the
  // same. On failure `reason` holds the system's explanation.
  bool Create(const std::string& target, std::string* reason);
  const std::string& tempPath() const { return temp_; }

  // Moves the finished file to the target, replacing an existing file only
  // when `replace` is set. The temporary file is gone either way.
  bool Commit(bool replace, std::string* reason);
  // Removes the temporary file.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int slot_ = -1;  // in the list the interrupt handler cleans up
};

// True when something of that name exists (a file, a folder, a link).
bool PathExists(const std::string& path);

// The system's explanation of why `path` cannot be opened for reading, or
// empty when it can.
std::string WhyCannotRead(const std::string& path);

// From here on SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on Windows) remove
// every temporary output before the process ends.
void InstallInterruptCleanup();
// True once an interrupt arrived (where the handler cannot end the process by
// itself, the conversions stop at their next block).
bool Interrupted();

}  // namespace audio::cli
