// A batch is planned before any job starts: an output that is one of the
// inputs, or two inputs that go to one output, refuse the whole batch before
// anything is written. The output folder is made when missing, a file kept by
// --no-clobber is skipped, and names are the file system's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

class CliBatchPlanTest : public ::testing::Test {
 protected:
  // Builds the pristine folder for each test. x.wav is 0.3 s of 44100 Hz stereo 16-bit audio and
  // x.au is 0.2 s at 8000 Hz mono. song.wav is a copy of x.wav, and sub/x.wav is a copy of x.au
  // under a .wav name.
  void SetUp() override {
    pristine = FreshFolder("cli-plan-pristine");
    folder = "cli-plan";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + pristine +
                         "/x.wav synth 0.3 sine 440 && "
                         "sox -n -r 8000 -c 1 " +
                         pristine + "/x.au synth 0.2 sine 300 && cp " + pristine + "/x.wav " +
                         pristine + "/song.wav && mkdir " + pristine + "/sub && cp " + pristine +
                         "/x.au " + pristine + "/sub/x.wav")
                  .status,
              0);
  }

  // The folder as SetUp made it, then `setup` run in it.
  void Reset(const std::string& setup) {
    // Each case starts from a fresh copy of the pristine folder, so files left by one case never
    // reach the next.
    ASSERT_EQ(RunCommand("rm -rf " + folder + " && cp -a " + pristine + " " + folder).status, 0);
    // Setup commands run inside the folder, so their paths are relative to it.
    if (!setup.empty()) {
      ASSERT_EQ(RunCommand("cd " + folder + " && " + setup).status, 0) << setup;
    }
  }

  std::string pristine;
  std::string folder;
};

TEST_F(CliBatchPlanTest, AClashRefusesTheBatchBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    const char* setup;      // shell commands run in the folder first
    const char* arguments;  // "%" stands for the folder
    std::vector<const char*> clashes;
  } cases[] = {
      {"another input by name",
       "",
       "%/x.au %/x.wav -o % --ext wav",
       {"%/x.au -> %/x.wav: the output is the input %/x.wav"}},
      {"an input that does not exist, by name",
       "",
       "%/x.au %/out/x.wav -o %/out --ext wav",
       {"%/x.au -> %/out/x.wav: the output is the input %/out/x.wav"}},
      {"its own input",
       "",
       "%/song.wav -o %",
       {"%/song.wav -> %/song.wav: the output is the input file"}},
      {"another input through a symbolic link",
       "mkdir out && ln -s ../song.wav out/x.wav",
       "%/x.au %/song.wav -o %/out --ext wav",
       {"%/x.au -> %/out/x.wav: the output is the input %/song.wav"}},
      {"another input through a hard link",
       "mkdir out && ln song.wav out/x.wav",
       "%/x.au %/song.wav -o %/out --ext wav",
       {"%/x.au -> %/out/x.wav: the output is the input %/song.wav"}},
      {"another spelling of the folder",
       "",
       "%/x.au %/x.wav -o %/sub/.. --ext wav",
       {"%/x.au -> %/sub/../x.wav: the output is the input %/x.wav"}},
      {"two inputs to one output",
       "",
       "%/x.wav %/sub/x.wav -o %/out",
       {"%/sub/x.wav -> %/out/x.wav: the same output as %/x.wav has"}},
      {"two inputs to one output through a link",
       "cp x.wav a.wav && cp x.au b.au && mkdir out && touch out/a.au && ln -s a.au out/b.au",
       "%/a.wav %/b.au -o %/out --ext au",
       {"%/b.au -> %/out/b.au: the same output as %/a.wav has"}},
      {"one input twice",
       "",
       "%/song.wav %/song.wav -o %/out",
       {"%/song.wav -> %/out/song.wav: the same output as %/song.wav has"}},
      {"several clashes, each named",
       "",
       "%/x.au %/x.wav %/sub/x.wav -o % --ext wav",
       {"%/x.au -> %/x.wav: the output is the input %/x.wav",
        "%/x.wav -> %/x.wav: the output is the input file",
        "%/sub/x.wav -> %/x.wav: the same output as %/x.au has"}},
  };
  // Replaces every % with the folder. The search restarts after the inserted text, so a % inside
  // the folder name is not replaced again.
  auto withFolder = [&](std::string text) {
    for (std::string::size_type at = 0; (at = text.find('%', at)) != std::string::npos;) {
      text.replace(at, 1, folder);
      at += folder.size();
    }
    return text;
  };
  for (const auto& c : cases) {
    // Each case runs with one job and with two, since the refusal must come from planning whatever
    // the parallelism.
    for (const char* jobs : {"-j 1", "-j 2"}) {
      Reset(c.setup);
      // The snapshot taken before the run is compared after it, proving that no file was written,
      // changed or removed.
      const std::string before = Snapshot(folder);
      const CommandResult result = Cli(std::string(jobs) + " " + withFolder(c.arguments));
      // Status 2 marks a refused batch.
      EXPECT_EQ(result.status, 2) << c.what << " " << jobs << "\n" << result.output;
      // Each clash is reported on its own line, so every expected message must appear.
      for (const char* clash : c.clashes) {
        EXPECT_TRUE(Has(result.output, "audioconv: " + withFolder(clash) + "\n"))
            << c.what << " " << jobs << "\n"
            << result.output;
      }
      EXPECT_TRUE(Has(result.output, "the batch was refused; nothing was written"))
          << result.output;
      EXPECT_FALSE(Has(result.output, ": ok (")) << result.output;
      // Every input byte for byte as it was, and nothing made or removed.
      EXPECT_EQ(Snapshot(folder), before) << c.what << " " << jobs;
    }
  }
}

TEST_F(CliBatchPlanTest, TheOutputFolderIsMadeOrTheBatchFailsOnce) {
  Reset("");
  // With its parents, and as the manual page's example runs it.
  ASSERT_EQ(RunCommand("lame --quiet " + folder + "/x.wav " + folder + "/one.mp3 && lame --quiet " +
                       folder + "/song.wav " + folder + "/two.mp3")
                .status,
            0);
  // The output folder and its two missing parents are made, and both inputs land in it.
  const CommandResult deep =
      Cli(folder + "/x.wav " + folder + "/song.wav -o " + folder + "/new/deeper/out --ext au");
  EXPECT_EQ(deep.status, 0) << deep.output;
  EXPECT_EQ(FolderEntries(folder + "/new/deeper/out").size(), 2u) << deep.output;
  // Runs from inside the folder, so the shell glob *.mp3 matches the two encoded files and decoded
  // is relative to the folder.
  const CommandResult example =
      RunCommand("cd " + folder + " && " + AUDIO_CLI_PATH + " -j 4 --ext wav *.mp3 -o decoded");
  EXPECT_EQ(example.status, 0) << example.output;
  EXPECT_TRUE(Has(example.output, "2 files: 2 converted, 0 skipped, 0 failed")) << example.output;
  EXPECT_TRUE(FileExists(folder + "/decoded/one.wav"));
  EXPECT_TRUE(FileExists(folder + "/decoded/two.wav"));

  // Under a file no folder can be made: one message, no job.
  WriteWholeFile(folder + "/plain", {'x'});
  const std::string before = Snapshot(folder);
  // The folder cannot be made under the file plain, so the batch stops with status 1 and a single
  // message, whatever the job count.
  const CommandResult failed = Cli(folder + "/x.wav " + folder + "/x.au " + folder +
                                   "/song.wav -o " + folder + "/plain/out -j 2");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.output,
            "audioconv: cannot make the folder " + folder + "/plain/out: Not a directory\n");
  EXPECT_EQ(Snapshot(folder), before);
}

TEST_F(CliBatchPlanTest, AFileKeptByNoClobberIsSkippedNotFailed) {
  // Content placed in out/x.au that --no-clobber must keep unchanged.
  const std::vector<std::uint8_t> precious = {'k', 'e', 'e', 'p'};
  const struct {
    const char* extra;  // inputs beyond x.wav and song.wav
    int status;
    const char* summary;
  } cases[] = {
      {"", 0, "2 files: 1 converted, 1 skipped, 0 failed, "},
      {" F/broken.wav", 1, "3 files: 1 converted, 1 skipped, 1 failed, "},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"-j 1", "-j 2"}) {
      // broken.wav holds text, not audio, so converting it fails.
      Reset("mkdir out && printf 'not audio' > broken.wav");
      WriteWholeFile(folder + "/out/x.au", precious);
      std::string extra = c.extra;
      // Replaces the F after the leading space with the folder path.
      if (!extra.empty()) extra.replace(1, 1, folder);
      const CommandResult result = Cli(std::string(jobs) + " -n --ext au " + folder + "/x.wav " +
                                       folder + "/song.wav" + extra + " -o " + folder + "/out");
      // A skip alone still exits with 0; the broken input raises the status to 1.
      EXPECT_EQ(result.status, c.status) << result.output;
      EXPECT_TRUE(Has(result.output, c.summary)) << result.output;
      EXPECT_TRUE(Has(result.output, folder + "/x.wav -> " + folder +
                                         "/out/x.au: skipped, the file exists and --no-clobber "
                                         "keeps it ("))
          << result.output;
      EXPECT_EQ(ReadWholeFile(folder + "/out/x.au"), precious);
      // song.au was converted in full: 13230 samples are 0.3 s at 44100 Hz.
      EXPECT_EQ(CommandOutput("soxi -s " + folder + "/out/song.au"), "13230\n");
      // No temporary file may remain in the output folder after the batch.
      EXPECT_TRUE(TemporaryFiles(folder + "/out").empty());
    }
  }
  // One file: "1 file", and quiet says nothing of a skip.
  Reset("");
  // With a single input the summary says "1 file", not "1 files".
  const CommandResult one = Cli(folder + "/x.wav -o " + folder + "/out");
  EXPECT_TRUE(Has(one.output, "\n1 file: 1 converted, 0 skipped, 0 failed, ")) << one.output;
  // The file the run above made is now kept by -n, and -q hides the skip line and the summary,
  // leaving status 0 and no output.
  const CommandResult quiet = Cli("-q -n " + folder + "/x.wav -o " + folder + "/out");
  EXPECT_EQ(quiet, (CommandResult{0, ""}));
}

TEST_F(CliBatchPlanTest, ABackslashIsPartOfAName) {
  // The name holds a literal backslash, which the shell quotes keep from acting as an escape.
  Reset("cp x.wav 'a\\b.wav'");
  const CommandResult result = Cli("'" + folder + "/a\\b.wav' -o " + folder + "/out --ext au");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(Has(result.output, folder + "/a\\b.wav -> " + folder + "/out/a\\b.au: ok ("))
      << result.output;
  // The output keeps the backslash in its name and is the only entry in the folder.
  EXPECT_EQ(FolderEntries(folder + "/out"), std::vector<std::string>{"a\\b.au"});
  EXPECT_EQ(CommandOutput("soxi -s '" + folder + "/out/a\\b.au'"), "13230\n");
  // The same for one conversion, whose temporary file lies beside it.
  const CommandResult one = Cli("'" + folder + "/a\\b.wav' '" + folder + "/c\\d.wav'");
  EXPECT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(CommandOutput("soxi -s '" + folder + "/c\\d.wav'"), "13230\n");
  EXPECT_TRUE(TemporaryFiles(folder).empty());
}

}  // namespace
}  // namespace audio::test
