// Many inputs at once: IN... -o DIR, with --ext and -j; and exact copies
// through the tool, with sox as the reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Fixture that gives every test a fresh "cli-batch" folder with empty "one" and "many" subfolders,
// and four inputs made by sox that differ in rate, channel count, bit depth and container. A batch
// therefore always mixes WAV and AU sources.
class CliBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = FreshFolder("cli-batch");
    FreshFolder("cli-batch/one");
    FreshFolder("cli-batch/many");
    // Each string is the tail of a "sox -n" command: the output options, the path, then a synth
    // generator with its length in seconds. A failing sox stops SetUp through ASSERT_EQ, and gtest
    // then skips the test body.
    const char* makers[] = {
        "-r 44100 -c 2 -b 16 cli-batch/a.wav synth 0.7 sine 440",
        "-r 8000 -c 1 -b 8 -e signed-integer cli-batch/b.au synth 0.4 whitenoise",
        "-r 48000 -c 1 -b 24 cli-batch/c.wav synth 0.3 pinknoise",
        "-r 22050 -c 2 -b 16 cli-batch/d.au synth 0.6 square 300",
    };
    for (const char* maker : makers) {
      ASSERT_EQ(RunCommand(std::string("sox -n ") + maker).status, 0) << maker;
    }
    // The order matches makers, so the tests may take inputs[0] as a.wav and inputs[1] as b.au.
    inputs = {folder + "/a.wav", folder + "/b.au", folder + "/c.wav", folder + "/d.au"};
  }
  std::string folder;
  std::vector<std::string> inputs;
};

// For each case, all four inputs are converted in one batch into "many", and each one again alone
// into "one" with the matching single-file options. The bytes must be equal, so -j and --ext must
// not change any output.
TEST_F(CliBatchTest, ManyAtOnceGiveTheSameBytesAsOneByOne) {
  const struct {
    const char* batch;      // options of the batch, before the inputs
    const char* single;     // the same conversion for one file
    const char* extension;  // of the outputs; null keeps the input's
  } cases[] = {
      {"--ext au -j 2", "", "au"},
      {"--ext .wav --rate 22050 --channels 1 -j 2", "--rate 22050 --channels 1", "wav"},
      {"--format \"PCM 24-bit\" -j 3", "--format \"PCM 24-bit\"", nullptr},
      {"--quantizer 2 --format \"PCM 8-bit\"", "--quantizer 2 --format \"PCM 8-bit\"", nullptr},
  };
  for (const auto& c : cases) {
    // Emptied on each round, so that a file with the same name left by an earlier case is never
    // compared.
    FreshFolder(folder + "/many");
    std::string list;
    for (const std::string& input : inputs) list += " " + input;
    const CommandResult batch = Cli(std::string(c.batch) + list + " -o " + folder + "/many");
    ASSERT_EQ(batch.status, 0) << batch.output;
    EXPECT_TRUE(Has(batch.output, "4 files: 4 converted, 0 skipped, 0 failed")) << batch.output;
    for (const std::string& input : inputs) {
      // The output name is the input's base name. When an extension is set, only the last suffix
      // is replaced: "a.wav" with "au" gives "a.au", and "b.au" stays "b.au". Case two passes
      // ".wav" to --ext but expects "wav" names, so a leading dot must be accepted.
      std::string name = input.substr(input.rfind('/') + 1);
      if (c.extension != nullptr) name = name.substr(0, name.rfind('.')) + "." + c.extension;
      const std::string one = folder + "/one/" + name;
      const CommandResult alone = Cli(std::string(c.single) + " " + input + " " + one);
      ASSERT_EQ(alone.status, 0) << alone.output;
      EXPECT_EQ(ReadWholeFile(folder + "/many/" + name), ReadWholeFile(one))
          << c.batch << ": " << name;
      // Each file also gets its own line, "input -> output: ok (".
      EXPECT_TRUE(Has(batch.output, input + " -> " + folder + "/many/" + name + ": ok ("))
          << batch.output;
    }
  }
}

// Of four inputs, one is not audio and one does not exist. Both fail with their own messages, the
// other two are still converted, and the exit status is 1.
TEST_F(CliBatchTest, AFailureDoesNotStopTheOthersAndSetsTheStatus) {
  WriteWholeFile(folder + "/broken.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  const CommandResult result =
      Cli("-j 2 --ext au " + inputs[0] + " " + folder + "/broken.wav " + inputs[1] + " " + folder +
          "/missing.wav -o " + folder + "/many");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Has(result.output, "4 files: 2 converted, 0 skipped, 2 failed")) << result.output;
  EXPECT_TRUE(Has(result.output, "broken.wav -> " + folder +
                                     "/many/broken.au: Unsupported file format (0x8004020A): no "
                                     "reader recognises the file"))
      << result.output;
  EXPECT_TRUE(Has(result.output, "missing.wav -> " + folder +
                                     "/many/missing.au: Couldn't open file (0x80040203): No such "
                                     "file or directory"))
      << result.output;
  EXPECT_TRUE(FileExists(folder + "/many/a.au"));
  EXPECT_TRUE(FileExists(folder + "/many/b.au"));
  // Exactly two entries are allowed, so a failed conversion leaves neither an output nor any other
  // file in the folder.
  EXPECT_EQ(FolderEntries(folder + "/many").size(), 2u);
}

TEST_F(CliBatchTest, CopiesAreBitExactAsSoxReadsThem) {
  const struct {
    const char* make;  // sox options of the input
    const char* output;
    const char* format;
  } cases[] = {
      {"-b 8 -e unsigned-integer", "copy8.wav", "PCM 8-bit"},
      {"-b 16", "copy16.wav", "PCM 16-bit"},
      {"-b 24", "copy24.wav", "PCM 24-bit"},
      {"-b 8 -e signed-integer", "copy8.au", "PCM 8-bit"},
      {"-b 16", "copy16.au", "PCM 16-bit"},
      {"-b 24", "copy24.au", "PCM 24-bit"},
  };
  for (const auto& c : cases) {
    const std::string output = folder + "/" + c.output;
    // The extension keeps its dot ("copy8.au" gives ".au"), so sox writes "source.au" and picks
    // the container from that name. Each case overwrites the source.
    const std::string extension = output.substr(output.rfind('.'));
    const std::string input = folder + "/source" + extension;
    ASSERT_EQ(RunCommand(std::string("sox -n -r 44100 -c 2 ") + c.make + " " + input +
                         " synth 1 whitenoise vol 0.9")
                  .status,
              0);
    const std::string expected = CommandOutput("sox " + input + " -t raw -");
    // One second of stereo at 44100 Hz is 88200 frames, at least 176400 bytes even at 8 bits. The
    // bound catches an empty dump, which would make the comparison pass trivially.
    ASSERT_GT(expected.size(), 40000u);
    // "" leaves the tool's default quantizer. Whichever mode is chosen, a copy at the input's own
    // depth must keep every sample.
    for (const char* quantizer : {"", "--quantizer 0", "--quantizer 2", "--quantizer 6"}) {
      const CommandResult result =
          Cli(std::string(quantizer) + " --format \"" + c.format + "\" " + input + " " + output);
      ASSERT_EQ(result.status, 0) << result.output;
      // EXPECT_TRUE on == prints only the output name and quantizer on failure, not the long raw
      // dumps.
      EXPECT_TRUE(CommandOutput("sox " + output + " -t raw -") == expected)
          << c.output << " " << quantizer;
    }
  }
  // A wider output appends zero bits, as sox does.
  const std::string input = folder + "/source.wav";
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 1 -b 16 " + input + " synth 1 whitenoise").status, 0);
  ASSERT_EQ(Cli("--format \"PCM 24-bit\" " + input + " " + folder + "/wide.wav").status, 0);
  // Widening the same 16-bit source with sox gives the reference that the tool's 24-bit output is
  // compared against.
  ASSERT_EQ(RunCommand("sox " + input + " -b 24 " + folder + "/sox-wide.wav").status, 0);
  EXPECT_TRUE(CommandOutput("sox " + folder + "/wide.wav -t raw -") ==
              CommandOutput("sox " + folder + "/sox-wide.wav -t raw -"));
}

}  // namespace
}  // namespace audio::test
