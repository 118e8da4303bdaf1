// Running audioconv as a person or a script runs it, and looking at what it
// left in a folder.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/CommandRunner.h"

namespace audio::test {

inline CommandResult Cli(const std::string& arguments) {
  return RunCommand(std::string(AUDIO_CLI_PATH) + " " + arguments);
}

// The names in a folder, without "." and "..".
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A fresh, empty folder in the test's working directory.
inline std::string FreshFolder(const std::string& name) {
  RunCommand("rm -rf " + name + " && mkdir -p " + name);
  return name;
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How often `part` occurs in `text`.
inline size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every name under `folder` with its kind, size and link target, and every
// file's checksum, sorted: equal snapshots mean that nothing was created,
// removed or changed.
inline std::string Snapshot(const std::string& folder) {
  return CommandOutput("cd '" + folder +
                       "' && find . -printf '%p %y %s %l\\n' | LC_ALL=C sort && find . -type f "
                       "-exec md5sum {} + | LC_ALL=C sort");
}

// Names in a folder that are temporary outputs.
inline std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderEntries(folder)) {
    if (name.find("audioconv-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// A line of --info as text: the label and its colon, then the value in the
// column after the longest label, "average bit rate:".
inline std::string InfoLine(const std::string& label, const std::string& value) {
  std::string line = label + ":";
  line.resize(18, ' ');
  return line + value + "\n";
}

// A fresh folder of the test's own name holding "in.wav", half a second of a
// stereo 440 Hz tone that sox made.
class ToneInFreshFolder : public ::testing::Test {
 protected:
  explicit ToneInFreshFolder(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    folder = FreshFolder(name_);
    input = folder + "/in.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + input + " synth 0.5 sine 440").status, 0);
  }
  std::string folder;
  std::string input;

 private:
  std::string name_;
};

}  // namespace audio::test
