// Running audioconv on a small collection made with sox, and reading what it
// left: outputs, temporary files and report lines.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandRunner.h"

namespace audio::test {

inline CommandResult Audioconv(const std::string& arguments) {
  return RunCommand(std::string(AUDIO_CLI_PATH) + " " + arguments);
}

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string CurrentPath() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every file below `folder`, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
  const std::string list = CommandOutput("cd " + Quoted(folder) +
                                         " 2>/dev/null && find . -type f -printf '%P\\n' | sort");
  std::vector<std::string> files;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) files.push_back(line);
  return files;
}

// A fresh folder "NAME" in the test's working directory with a few inputs:
// src/a/x.wav, src/b/x.wav (the same name, other sound), src/c.au and
// "src/with space.wav".
class CollectionTest : public ::testing::Test {
 protected:
  explicit CollectionTest(std::string name) : root(std::move(name)) {}
  void SetUp() override {
    ASSERT_EQ(
        RunCommand("rm -rf " + root + " && mkdir -p " + root + "/src/a " + root + "/src/b").status,
        0);
    const char* makers[] = {
        "-r 44100 -c 2 -b 16 src/a/x.wav synth 0.3 sine 440",
        "-r 44100 -c 1 -b 16 src/b/x.wav synth 0.2 square 300",
        "-r 8000 -c 1 -b 16 src/c.au synth 0.25 sine 1000",
        "-r 22050 -c 2 -b 16 'src/with space.wav' synth 0.1 sine 700",
    };
    for (const char* maker : makers) {
      ASSERT_EQ(RunCommand("cd " + root + " && sox -n " + maker).status, 0) << maker;
    }
  }
  std::string root;
};

}  // namespace audio::test
