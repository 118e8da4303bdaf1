// audioconv run as a person or a script runs it, with sox making the input
// and reading the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Runs soxi with its error output discarded and strips trailing newlines and spaces, so a field
// compares as a bare value: "44100\n" becomes "44100".
std::string Soxi(const std::string& option, const std::string& path) {
  CommandResult result = RunCommand("soxi " + option + " " + path, ErrorOutput::kDiscarded);
  while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == ' ')) {
    result.output.pop_back();
  }
  return result.output;
}

class CliTest : public ::testing::Test {
 protected:
  // Before each test, sox writes a fresh half-second of 440 Hz sine at 44100 Hz, stereo, 16-bit.
  // The ASSERT stops the test if sox cannot make its input.
  void SetUp() override {
    input = ScratchPath("cli-input.wav");
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + input + " synth 0.5 sine 440").status, 0);
  }
  std::string input;
};

TEST_F(CliTest, HelpAndUsageErrors) {
  const CommandResult help = Cli("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--quantizer"), std::string::npos);
  // Each of these usage errors exits with status 2 and names its complaint. The last case pairs
  // --ext with a single input.
  const struct {
    const char* arguments;
    const char* complaint;
  } cases[] = {{"", "an input and an output"},
               {"--bogus a b", "unknown option"},
               {"--to ogg a b", "--to takes"},
               {"--rate fast a b", "--rate takes"},
               {"--to au --rate 8000 a b", "do not apply"},
               {"a b c", "too many"},
               {"--quantizer 42 a b", "--quantizer takes a number from 0 to 7"},
               {"--quantizer -1 a b", "--quantizer takes"},
               {"--json a b", "--json applies only with --info"},
               {"--formats extra", "--formats takes no file names"},
               {"--ext flac -o out a", "no writer writes that extension"}};
  for (const auto& c : cases) {
    const CommandResult result = Cli(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.output.find(c.complaint), std::string::npos) << result.output;
    // The message and where to read more, not the whole help.
    EXPECT_TRUE(Has(result.output, "\nTry 'audioconv --help' for more information.\n"))
        << result.output;
    EXPECT_FALSE(Has(result.output, "Options:")) << result.output;
    // Exactly two line breaks are allowed. The expected "Try" text begins and ends with one, so
    // the output is the complaint on one line, then the Try line, and nothing else.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2) << result.output;
  }
}

TEST_F(CliTest, ListsTheRegisteredFormats) {
  const CommandResult result = Cli("--formats");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("14  wav   Microsoft Waveform file"), std::string::npos);
  EXPECT_NE(result.output.find("\"128 kbit/s\""), std::string::npos);
}

TEST_F(CliTest, InfoShowsWhatTheReaderFound) {
  const CommandResult result = Cli("--info " + input);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find("Microsoft Waveform file"), std::string::npos);
  EXPECT_NE(result.output.find("PCM 16-bit"), std::string::npos);
  EXPECT_NE(result.output.find("44100 Hz"), std::string::npos);
  // The frame count follows from SetUp: 44100 Hz × 0.5 s = 22050 frames.
  EXPECT_NE(result.output.find("22050 (0.500 s)"), std::string::npos);
  // The title comes from the input's file name without its extension.
  EXPECT_NE(result.output.find(InfoLine("title", "cli-input")), std::string::npos);
}

TEST_F(CliTest, ConvertsWithTheRequestedFormat) {
  const struct {
    const char* output;
    const char* options;
    const char* channels;
    const char* rate;
    const char* encoding;
    const char* bits;
  } cases[] = {
      {"cli-float.wav", "--format \"Float 32-bit\" --channels 1 --rate 48000", "1", "48000",
       "Floating Point PCM", "32"},
      {"cli-keep.au", "", "2", "44100", "Signed Integer PCM", "16"},
      {"cli-pcm16.wav", "--to pcm16", "1", "22050", "Signed Integer PCM", "16"},
      {"cli-mulaw.au", "--to au", "1", "8000", "u-law", "8"},
      {"cli-alaw.wav", "--format A-Law --quantizer 0", "2", "44100", "A-law", "8"},
  };
  for (const auto& c : cases) {
    const std::string output = ScratchPath(c.output);
    // Options are placed after the two file names, so the command line must accept them in that
    // position.
    const CommandResult result = Cli(input + " " + output + " " + c.options);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(Soxi("-c", output), c.channels) << c.output;
    EXPECT_EQ(Soxi("-r", output), c.rate) << c.output;
    EXPECT_EQ(Soxi("-e", output), c.encoding) << c.output;
    EXPECT_EQ(Soxi("-b", output), c.bits) << c.output;
  }
}

// A conversion that fails at run time exits with 1, not the usage status 2. Its message carries
// the path or paths, the text and the hexadecimal code.
TEST_F(CliTest, FailuresNameThePathTheMessageAndTheCode) {
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"missing.wav out.wav", "missing.wav -> out.wav: Couldn't open file (0x80040203)"},
      {"--info missing.wav", "missing.wav: Couldn't open file (0x80040203)"},
      {input + " out.xyz", "Unsupported file format (0x8004020A)"},
      {input + " out.wav --format \"PCM 12-bit\"", "Unsupported data format (0x80040208)"},
      {"--to mp3 --kbps 100 " + input + " out.mp3", "Unknown error (0x80040200)"},
      {input + " .", "Unsupported file format (0x8004020A): the output is a folder"},
      {"--channels 6 " + input + " out.mp3",
       "Invalid parameter (0x80040201): \"MPEG Audio layer III - Average Bit Rate\" writes 1 to 2 "
       "channels, not 6"},
  };
  for (const auto& c : cases) {
    const CommandResult result = Cli(c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

}  // namespace
}  // namespace audio::test
