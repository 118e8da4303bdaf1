// A file written under a temporary name beside its target, which takes the
// target's name only once it is complete: a failure, a cancel or an
// interruption never leaves a broken file behind nor costs an existing file
// of the target's name.
#pragma once

#include <string>

namespace audio::platform {

class TempOutput {
 public:
  TempOutput() = default;
  // Removes the temporary file unless it was committed.
  ~TempOutput();
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  // Creates a new, empty file in the target's folder whose name ends in the
  // target's extension, so that the extension chooses the same writer, and
  // registers it for the interrupt clean-up. On failure `reason` holds the
  // system's explanation. With `followLink` a symbolic link at the target's
  // name stays and the file it leads to is replaced; without it the link
  // itself is replaced and what it leads to is never touched (an output
  // folder's entries belong to the folder, whoever put a link there).
  [[nodiscard]] bool Create(const std::string& target, std::string* reason, bool followLink = true);
  const std::string& tempPath() const { return temp_; }

  // Moves the finished file to the target, replacing an existing regular
  // file (whose permissions it takes) only when `replace` is set. The
  // temporary file is gone either way.
  [[nodiscard]] bool Commit(bool replace, std::string* reason);
  // Removes the temporary file.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int slot_ = -1;  // in the list the interrupt clean-up removes
};

}  // namespace audio::platform
