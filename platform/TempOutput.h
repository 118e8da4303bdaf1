// A file written under a temporary name beside its target, which takes the
// target's name only once it is complete: a failure or a cancel never leaves
// a broken file behind nor costs an existing file of the target's name.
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
  // target's extension, so that the extension chooses the same writer. On
  // failure `reason` holds the system's explanation.
  [[nodiscard]] bool Create(const std::string& target, std::string* reason);
  const std::string& tempPath() const { return temp_; }

  // Moves the finished file to the target, replacing an existing one (whose
  // permissions it takes). The temporary file is gone either way.
  [[nodiscard]] bool Commit(std::string* reason);
  // Removes the temporary file.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
};

}  // namespace audio::platform
