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
  // same. On failure `reason` holds the system's explanation. With
  // `followLink` a symbolic link at the target's name stays and the file it
  // leads to is replaced; without it the link itself is replaced and what it
  // leads to is never touched (an output folder's entries belong to the
  // folder, whoever put a link there).
  bool Create(const std::string& target, std::string* reason, bool followLink = true);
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

// True when `path` names a folder (or a link to one).
bool IsFolder(const std::string& path);

// The system's explanation of why `path` cannot be opened for reading, or
// empty when it can. It never waits for a writer of a FIFO.
std::string WhyCannotRead(const std::string& path);

// "not a regular file (a FIFO)" when `path` names a FIFO, a socket or a
// device, which a conversion would wait on or never finish; else empty.
std::string NotARegularFile(const std::string& path);

// True for the characters that separate folders in a path: "/" and, on
// Windows, "\".
bool IsFolderSeparator(char c);

// The absolute form of `path` with links and "." and ".." resolved as far as
// the path exists, for comparing names of files that need not exist yet. On
// Windows, where names do not tell case apart, it is in lower case.
std::string ComparablePath(const std::string& path);

// Creates the folder `path` and the folders above it that are missing. On
// failure `reason` names the folder and the system's explanation.
bool MakeFolders(const std::string& path, std::string* reason);

// From here on SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on Windows) remove
// every temporary output before the process ends, and so does an end through
// std::terminate. A closed pipe or terminal on stdout or stderr no longer
// ends the process (SIGPIPE is ignored); writes to it just fail.
void InstallInterruptCleanup();
// True once an interrupt arrived (where the handler cannot end the process by
// itself, the conversions stop at their next block).
bool Interrupted();

}  // namespace audio::cli
