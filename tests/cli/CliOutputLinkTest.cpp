// With -o DIR no output passes through a link: a link at an output's name is
// replaced (the file it leads to is left as it was), and a folder that
// --keep-folders would write into is refused when it is a link leading out
// of DIR. And --keep-folders compares ROOT with the current folder by the
// name the shell gives it, links and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

constexpr char kVictim[] = "do not touch\n";

// base/in/a/x.wav and base/in/b/y.wav, base/outside/victim.wav and
// base/outside/x.wav holding kVictim, and base/out.
std::string Layout(const std::string& name) {
  const std::string base = FreshFolder(name);
  EXPECT_EQ(RunCommand("cd " + base +
                       " && mkdir -p in/a in/b out outside && sox -n -r 8000 -c 1 -b 16 in/a/x.wav "
                       "synth 0.2 sine 440 && cp in/a/x.wav in/b/y.wav && printf '" +
                       kVictim + "' >outside/victim.wav && cp outside/victim.wav outside/x.wav")
                .status,
            0);
  return base;
}

struct LinkCase {
  const char* name;
  const char* link;     // made in base before the run: "NAME TARGET" for ln -s TARGET NAME
  const char* options;  // between the tool and the inputs, run in base
  const char* inputs;
  int status;  // the run's exit code
};

const LinkCase kCases[] = {
    // A link at the output's name, one input and a batch, flat and with the
    // folders kept: the link is replaced by the output.
    {"single_file_link", "out/x.wav ../outside/victim.wav", "-o out", "in/a/x.wav", 0},
    {"batch_file_link", "out/x.wav ../outside/victim.wav", "-o out", "in/a/x.wav in/b/y.wav", 0},
    {"kept_file_link", "out/a/x.wav ../../outside/victim.wav", "-o out --keep-folders in",
     "in/a/x.wav in/b/y.wav", 0},
    {"single_kept_file_link", "out/a/x.wav ../../outside/victim.wav", "-o out --keep-folders in",
     "in/a/x.wav", 0},
    // A link to a folder outside where --keep-folders writes: refused.
    {"kept_folder_link", "out/a ../outside", "-o out --keep-folders in", "in/a/x.wav in/b/y.wav",
     1},
    {"single_kept_folder_link", "out/a ../outside", "-o out --keep-folders in", "in/a/x.wav", 1},
};

TEST(CliOutputLink, NoOutputLeavesTheFolderThroughALink) {
  for (const LinkCase& c : kCases) {
    const std::string base = Layout(std::string("outlink-") + c.name);
    const std::string link = c.link;
    const std::string name = link.substr(0, link.find(' '));
    const std::string target = link.substr(link.find(' ') + 1);
    ASSERT_EQ(RunCommand("cd " + base + " && mkdir -p $(dirname " + name + ") && ln -s " + target +
                         " " + name)
                  .status,
              0);
    const std::string outside = Snapshot(base + "/outside");
    const CommandResult run = RunCommand("cd " + base + " && " + AUDIO_CLI_PATH + " " + c.options +
                                         " --report report.jsonl " + c.inputs);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
    EXPECT_EQ(Snapshot(base + "/outside"), outside) << c.name;
    if (c.status == 0) {
      // The link gave way to the output itself.
      EXPECT_EQ(
          RunCommand("test ! -L " + base + "/" + name + " && test -f " + base + "/" + name).status,
          0)
          << c.name;
    } else {
      EXPECT_TRUE(Has(run.output, "leads out of")) << c.name << ": " << run.output;
      // The other inputs were converted all the same, and each was reported.
      const std::string report = CommandOutput("cat " + base + "/report.jsonl");
      const std::string inputs = c.inputs;
      EXPECT_EQ(std::count(report.begin(), report.end(), '\n'),
                std::count(inputs.begin(), inputs.end(), ' ') + 1)
          << report;
    }
    EXPECT_EQ(TemporaryFiles(base + "/outside"), std::vector<std::string>{}) << c.name;
  }
}

// --no-clobber and --resume take a link at the output's name for an existing
// output: it is neither followed nor replaced.
TEST(CliOutputLink, ALinkCountsAsAnExistingOutput) {
  for (const char* flag : {"-n", "--resume"}) {
    const std::string base = Layout(std::string("outlink-keep") + flag);
    ASSERT_EQ(RunCommand("ln -s ../outside/victim.wav " + base + "/out/x.wav").status, 0);
    const std::string outside = Snapshot(base + "/outside");
    const CommandResult run =
        RunCommand("cd " + base + " && " + AUDIO_CLI_PATH + " " + flag + " -o out in/a/x.wav");
    EXPECT_EQ(run.status, 0) << flag << ": " << run.output;
    EXPECT_EQ(Snapshot(base + "/outside"), outside) << flag;
    EXPECT_EQ(RunCommand("test -L " + base + "/out/x.wav").status, 0) << flag;
  }
}

// Run from a folder reached through a link, ROOT and the inputs named
// relative to it or through the link are below ROOT as the user wrote them.
TEST(CliOutputLink, KeepFoldersTakesTheShellsCurrentFolder) {
  const std::string base = Layout("outlink-pwd");
  ASSERT_EQ(RunCommand("ln -s " + base + " " + base + "-link").status, 0);
  std::string logical = CommandOutput("cd " + base + "-link && pwd -L");
  logical.pop_back();
  // A shell exports the folder's name it knows in PWD.
  const CommandResult run = RunCommand("cd " + base + "-link && export PWD && " + AUDIO_CLI_PATH +
                                       " -o out2 --keep-folders " + logical + "/in in/a/x.wav " +
                                       logical + "/in/b/y.wav");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(FileExists(base + "/out2/a/x.wav")) << run.output;
  EXPECT_TRUE(FileExists(base + "/out2/b/y.wav")) << run.output;
  RunCommand("rm -f " + base + "-link");
}

}  // namespace
}  // namespace audio::test
