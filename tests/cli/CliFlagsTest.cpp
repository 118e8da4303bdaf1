// The flags that change what audioconv says: --version, --quiet, --verbose
// and the progress line, run as a user runs them (a pseudo-terminal through
// script(1) where a terminal matters).
#include <gtest/gtest.h>

#include <string>

#include "AudioVersion.h"
#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Runs the tool under a pseudo-terminal, so that its stderr is a terminal.
CommandResult OnTerminal(const std::string& arguments) {
  // script -q keeps script's own messages out, -e passes on the tool's exit status, and /dev/null
  // discards the typescript file. The arguments sit inside double quotes, so they must not contain
  // any themselves.
  return RunCommand("script -qec \"" + std::string(AUDIO_CLI_PATH) + " " + arguments +
                    "\" /dev/null");
}

// Each test gets a fresh "cli-flags" folder holding in.wav.
class CliFlagsTest : public ToneInFreshFolder {
 protected:
  CliFlagsTest() : ToneInFreshFolder("cli-flags") {}
};

// The first three characters of the version string must read "MAJOR.MINOR", for example "1.4" in
// "1.4.2". This holds only while both numbers are single digits.
TEST_F(CliFlagsTest, VersionIsTheLibrarysVersion) {
  const CommandResult result = Cli("--version");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, std::string("audioconv ") + AUDIO_VERSION_STRING + "\n");
  EXPECT_EQ(std::to_string(AUDIO_VERSION_MAJOR) + "." + std::to_string(AUDIO_VERSION_MINOR),
            std::string(AUDIO_VERSION_STRING).substr(0, 3));
}

// For both spellings, quiet silences a single conversion, a forced progress line on a terminal,
// and the batch summary. It still prints a failure and returns status 1.
TEST_F(CliFlagsTest, QuietPrintsOnlyErrors) {
  const std::string out = folder + "/out.wav";
  for (const char* flag : {"-q", "--quiet"}) {
    // The whole CommandResult is compared: status 0 and no output at all.
    EXPECT_EQ(Cli(std::string(flag) + " " + input + " " + out), (CommandResult{0, ""}));
    EXPECT_EQ(OnTerminal(std::string(flag) + " --progress " + input + " " + out).output, "");
    EXPECT_EQ(Cli(std::string(flag) + " " + input + " -o " + folder + " --ext au").output, "");
    // No writer handles ".xyz", so the conversion fails. Its error is the one line quiet still
    // lets through.
    const CommandResult failed = Cli(std::string(flag) + " " + input + " " + folder + "/x.xyz");
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(Has(failed.output, "Unsupported file format (0x8004020A)")) << failed.output;
  }
}

// Each verbose run must print every expected stage line verbatim. The second case joins its
// resampler and broker lines in one string, so there the rate change must be reported right before
// the channel change.
TEST_F(CliFlagsTest, VerboseShowsTheChainThatWasBuilt) {
  const struct {
    const char* options;
    const char* output;
    std::vector<const char*> lines;
  } cases[] = {
      {"--channels 1 --rate 22050",
       "out.wav",
       {"reader:    Microsoft Waveform file, PCM 16-bit, 2 channels, 44100 Hz\n",
        "broker:    2 to 1 channels\n", "resampler: 44100 to 22050 Hz, quality 4\n",
        "quantizer: mode 1 (dither)\n",
        "writer:    Microsoft Waveform file, PCM 16-bit, 1 channel, 22050 Hz\n"}},
      {"--rate 8000 --channels 4 --quantizer 2 --format \"PCM 8-bit\"",
       "out.au",
       {"resampler: 44100 to 8000 Hz, quality 4\nbroker:    2 to 4 channels\n",
        "quantizer: mode 2 (noise shaping)\n",
        "writer:    Sun,NeXT,DEC Audio file, PCM 8-bit, 4 channels, 8000 Hz\n"}},
      {"--format \"PCM 24-bit\"",
       "out.wav",
       {"quantizer: none, the 16-bit samples are copied exactly\n"}},
      {"--format \"Float 32-bit\"", "out.wav", {"quantizer: none, floats are stored\n"}},
      {"--to au", "out.au", {"export:    audioWAV2AU\n"}},
  };
  for (const auto& c : cases) {
    for (const char* flag : {"-v", "--verbose"}) {
      const CommandResult result =
          Cli(std::string(flag) + " " + c.options + " " + input + " " + folder + "/" + c.output);
      EXPECT_EQ(result.status, 0) << result.output;
      for (const char* line : c.lines) EXPECT_TRUE(Has(result.output, line)) << result.output;
      // Verbose output still ends each file with the usual ": ok (" line.
      EXPECT_TRUE(Has(result.output, ": ok (")) << result.output;
    }
  }
}

TEST_F(CliFlagsTest, ReaderRefusalsSayWhyWithVerboseAndInfo) {
  // A data chunk ahead of the fmt chunk, and an AU header with no channels.
  const std::string wav = folder + "/bad.wav";
  WriteWholeFile(wav,
                 {'R', 'I', 'F', 'F', 36,   0,    0, 0, 'W',  'A',  'V', 'E', 'd', 'a', 't', 'a',
                  4,   0,   0,   0,   1,    2,    3, 4, 'f',  'm',  't', ' ', 16,  0,   0,   0,
                  1,   0,   1,   0,   0x44, 0xAC, 0, 0, 0x88, 0x58, 1,   0,   2,   0,   16,  0});
  const std::string au = folder + "/bad.au";
  WriteWholeFile(au, {'.', 's', 'n', 'd', 0,    0,    0, 24, 0, 0, 0, 4, 0, 0,
                      0,   3,   0,   0,   0x1F, 0x40, 0, 0,  0, 0, 1, 2, 3, 4});
  // --info names the reader's reason for refusing the file, as -v does in a conversion.
  const CommandResult wavInfo = Cli("--info " + wav);
  EXPECT_EQ(wavInfo.status, 1);
  EXPECT_TRUE(Has(wavInfo.output, ": data chunk before fmt chunk")) << wavInfo.output;
  const CommandResult wavVerbose = Cli("-v " + wav + " " + folder + "/out.wav");
  EXPECT_TRUE(Has(wavVerbose.output, ": data chunk before fmt chunk")) << wavVerbose.output;
  const CommandResult wavPlain = Cli(wav + " " + folder + "/out.wav");
  EXPECT_EQ(wavPlain.status, 1);
  // Without -v the conversion still fails, but the reason about the chunk order is left out.
  EXPECT_FALSE(Has(wavPlain.output, "fmt chunk")) << wavPlain.output;
  const CommandResult auInfo = Cli("--info " + au);
  EXPECT_EQ(auInfo.status, 1);
  // For AU, the reason follows the error code directly.
  EXPECT_TRUE(Has(auInfo.output, "(0x8004020C): no channels")) << auInfo.output;
}

TEST_F(CliFlagsTest, ProgressShowsOnATerminalAndNotThroughAPipe) {
  // Six minutes of stereo to an odd rate take well over a second, even on a
  // fast machine (two minutes of mono took half a second).
  const std::string longInput = folder + "/long.wav";
  // Six minutes at 44100 Hz, stereo, 16-bit is 63,504,000 bytes of samples. The odd rate 48001
  // forces a resampler, so the run lasts long enough for progress to appear.
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + longInput + " synth 360 sine 440").status,
            0);
  const std::string conversion = longInput + " " + folder + "/out.wav --rate 48001";
  const CommandResult terminal = OnTerminal(conversion);
  EXPECT_EQ(terminal.status, 0) << terminal.output;
  // "\r" shows that the progress line is redrawn in place.
  EXPECT_TRUE(Has(terminal.output, "\r")) << terminal.output;
  // The total length is given as M:SS.t, so 360 seconds prints as "6:00.0".
  EXPECT_TRUE(Has(terminal.output, " / 6:00.0  ")) << terminal.output;
  EXPECT_TRUE(Has(terminal.output, "x  ")) << terminal.output;
  EXPECT_TRUE(Has(terminal.output, " left")) << terminal.output;
  EXPECT_TRUE(Has(terminal.output, "%")) << terminal.output;

  const CommandResult piped = Cli(conversion);
  // Run without a pseudo-terminal, the same conversion prints nothing at all, and no progress
  // appears.
  EXPECT_EQ(piped, (CommandResult{0, ""}));
  const CommandResult off = OnTerminal("--no-progress " + conversion);
  EXPECT_EQ(off.status, 0);
  EXPECT_FALSE(Has(off.output, "%")) << off.output;
  // Forced on through a pipe, it shows from the first block.
  const CommandResult forced = Cli("--progress " + input + " " + folder + "/short.wav");
  // Even a half-second input gets a progress line when --progress is given, with its total printed
  // as "0:00.5".
  EXPECT_TRUE(Has(forced.output, "% ")) << forced.output;
  EXPECT_TRUE(Has(forced.output, " / 0:00.5")) << forced.output;
}

}  // namespace
}  // namespace audio::test
