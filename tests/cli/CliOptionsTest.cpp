// Options that once led nowhere: --kbps that was ignored, bit rates and
// sub-format names refused without saying what is taken, -j without -o, a
// reader's refusal that -v did not show, and a completion that inserted
// quotes the writer then refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// The sub-format list that both the .wav and the .au writer give when they refuse a name; the
// refused cases below expect it for both extensions. The closing newline makes a match prove that
// the list ends the message's line.
constexpr const char* kWavSubFormats =
    "it takes \"PCM 8-bit\", \"PCM 16-bit\", \"PCM 24-bit\", \"PCM 32-bit\", \"Float 32-bit\", "
    "\"Float 64-bit\", \"mu-Law\", \"A-Law\"\n";

// Each test gets `folder` and `input` (in.wav) from ToneInFreshFolder under the name
// "cli-options"; the batch complaint below expects that name in the output path it quotes.
class CliOptionsTest : public ToneInFreshFolder {
 protected:
  CliOptionsTest() : ToneInFreshFolder("cli-options") {}
};

// Status 1 marks a conversion that failed, not a usage error. With --to mp3 the rates are listed
// as plain numbers for --kbps. Without --to, the writers are chosen by the extension and each
// one's sub-format names are listed. In the "--kbps 999" case with out.wav, --to still decides the
// writer, so the complaint is about MP3.
TEST_F(CliOptionsTest, ABitRateNoWriterTakesIsExplainedWithTheRatesTaken) {
  const struct {
    const char* options;
    const char* output;
    std::string message;
  } cases[] = {
      {"--to mp3 --kbps 0", "out.mp3",
       "Unknown error (0x80040200): no MP3 writer takes 0 kbit/s; --kbps takes 8, 16, 24, 32, "
       "40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320\n"},
      {"--to mp3 --kbps 7", "out.mp3", "no MP3 writer takes 7 kbit/s; --kbps takes 8, 16, "},
      {"--to mp3 --kbps 999", "out.wav", "no MP3 writer takes 999 kbit/s; --kbps takes 8, 16, "},
      {"--kbps 7", "out.mp3",
       "Unsupported data format (0x80040208): no writer of .mp3 output has \"7 kbit/s\"; \"MPEG "
       "Audio layer III - Average Bit Rate\" takes \"80 kbit/s\", \"96 kbit/s\", \"112 kbit/s\", "
       "\"128 kbit/s\", \"160 kbit/s\", \"192 kbit/s\", \"224 kbit/s\", \"256 kbit/s\"; \"MPEG "
       "Audio layer III - Constant Bit Rate\" takes \"8 kbit/s\", \"16 kbit/s\", "},
      {"--kbps 999", "out.mp2", "has no \"999 kbit/s\"; it takes \"8 kbit/s\", \"16 kbit/s\", "},
  };
  for (const auto& c : cases) {
    const std::string output = folder + "/" + c.output;
    const CommandResult result = Cli(std::string(c.options) + " " + input + " " + output);
    EXPECT_EQ(result.status, 1) << c.options;
    EXPECT_TRUE(Has(result.output, c.message)) << result.output;
    EXPECT_FALSE(FileExists(output)) << c.options;
    // The refusal comes before the output's temporary file is made, or that file is removed:
    // nothing of the attempt stays in the folder.
    EXPECT_TRUE(TemporaryFiles(folder).empty());
  }
}

// A --kbps that no output can use is a usage error (status 2) with the --help hint. Otherwise it
// must really change the bit rate of the output.
TEST_F(CliOptionsTest, KbpsAppliesToTheOutputOrIsRefused) {
  const struct {
    std::string arguments;
    std::string complaint;
  } refused[] = {
      {"--kbps 64 " + input + " " + folder + "/out.wav", "--kbps applies to MP3 and MP2 output"},
      {"--kbps 64 " + input + " " + folder + "/out.au", "--kbps applies to MP3 and MP2 output"},
      {"--to au --kbps 64 " + input + " " + folder + "/out.au", "not to --to au"},
      {"--to pcm16 --kbps 64 " + input + " " + folder + "/out.wav", "not to --to pcm16"},
      {"--kbps 64 --format \"64 kbit/s\" " + input + " " + folder + "/out.mp2",
       "--kbps and --format both choose the sub-format"},
      {"--kbps 64 --ext wav " + input + " -o " + folder + "/out",
       "--kbps applies to MP3 and MP2 output, not to " + std::string("cli-options/out/in.wav")},
  };
  for (const auto& c : refused) {
    // The snapshot proves that a usage error changes nothing in the folder, not even the batch
    // folder named by -o.
    const std::string before = Snapshot(folder);
    const CommandResult result = Cli(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_TRUE(Has(result.output, c.complaint)) << result.output;
    EXPECT_TRUE(Has(result.output, "Try 'audioconv --help'")) << result.output;
    EXPECT_EQ(Snapshot(folder), before) << c.arguments;
  }

  // Applied: the bit rate of a constant-rate MP2 file, alone and in a batch,
  // and the sub-format of the MP3 writer.
  auto bitRate = [](const std::string& path) {
    // ffprobe reports the stream's rate in bit/s, so --kbps 64 must read back as "64000\n".
    return CommandOutput("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 " + path);
  };
  ASSERT_EQ(Cli("--kbps 64 " + input + " " + folder + "/out.mp2").status, 0);
  EXPECT_EQ(bitRate(folder + "/out.mp2"), "64000\n");
  // In a batch the output is named after the input with the new extension: in.wav becomes
  // batch/in.mp2.
  ASSERT_EQ(Cli("--kbps 192 " + input + " -o " + folder + "/batch --ext mp2").status, 0);
  EXPECT_EQ(bitRate(folder + "/batch/in.mp2"), "192000\n");
  const CommandResult mp3 = Cli("-v --kbps 96 " + input + " " + folder + "/out.mp3");
  ASSERT_EQ(mp3.status, 0) << mp3.output;
  EXPECT_TRUE(Has(mp3.output, "writer:    MPEG Audio layer III - Average Bit Rate, 96 kbit/s, "))
      << mp3.output;
  // The same input at the writer's default rate must give a larger file. This proves that the 96
  // kbit/s shown by -v was really used.
  ASSERT_EQ(Cli(input + " " + folder + "/default.mp3").status, 0);
  EXPECT_LT(ReadWholeFile(folder + "/out.mp3").size(),
            ReadWholeFile(folder + "/default.mp3").size());
}

TEST_F(CliOptionsTest, SubFormatNamesMatchWithoutCaseAndABadOneListsWhatIsTaken) {
  const struct {
    const char* format;
    const char* output;
    const char* encoding;  // as soxi names it
    const char* bits;
  } matched[] = {
      {"pcm 24-bit", "out.wav", "Signed Integer PCM", "24"},
      {"MU-LAW", "out.au", "u-law", "8"},
      {"float 32-BIT", "out.wav", "Floating Point PCM", "32"},
  };
  // Names match without regard to case: "MU-LAW" selects "mu-Law", and soxi calls that encoding
  // "u-law".
  for (const auto& c : matched) {
    const std::string output = folder + "/" + c.output;
    const CommandResult result =
        Cli("-v --format \"" + std::string(c.format) + "\" " + input + " " + output);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(CommandOutput("soxi -e " + output), std::string(c.encoding) + "\n") << c.format;
    EXPECT_EQ(CommandOutput("soxi -b " + output), std::string(c.bits) + "\n") << c.format;
  }

  const struct {
    const char* format;
    const char* output;
    std::string message;
  } refused[] = {
      {"PCM 12-bit", "bad.wav",
       "Unsupported data format (0x80040208): the writer \"Microsoft Waveform file\" has no "
       "\"PCM 12-bit\"; " +
           std::string(kWavSubFormats)},
      {"pcm 24", "bad.au",
       "the writer \"Sun,NeXT,DEC Audio file\" has no \"pcm 24\"; " + std::string(kWavSubFormats)},
      {"Quality level 11", "bad.mp3",
       "no writer of .mp3 output has \"Quality level 11\"; \"MPEG Audio layer III - Average Bit "
       "Rate\" takes \"80 kbit/s\", "},
  };
  for (const auto& c : refused) {
    const std::string output = folder + "/" + c.output;
    // Each refusal runs once without -v and once with it. -v prints the "writer:" line, so its
    // absence shows that the writer was never reported as chosen.
    for (const char* verbosity : {"", "-v"}) {
      const CommandResult result =
          Cli(std::string(verbosity) + " --format \"" + c.format + "\" " + input + " " + output);
      EXPECT_EQ(result.status, 1) << c.format;
      EXPECT_TRUE(Has(result.output, c.message)) << result.output;
      // Nothing is shown as accepted before the failure.
      EXPECT_FALSE(Has(result.output, "writer:")) << result.output;
      EXPECT_FALSE(FileExists(output));
    }
  }
}

// -j is refused as a usage error (status 2) when a single output file is named instead of -o DIR,
// and no output is written.
TEST_F(CliOptionsTest, JobsWithoutAnOutputFolderAreAUsageError) {
  for (const char* jobs : {"-j 2", "--jobs 1"}) {
    const CommandResult result = Cli(std::string(jobs) + " " + input + " " + folder + "/out.wav");
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(Has(result.output, "audioconv: -j applies only with -o DIR")) << result.output;
    EXPECT_FALSE(FileExists(folder + "/out.wav"));
  }
}

TEST_F(CliOptionsTest, VerboseSaysWhyAReaderRefusesAFile) {
  // A data chunk ahead of the fmt chunk, and bytes no reader knows.
  const std::string wav = folder + "/bad.wav";
  WriteWholeFile(wav,
                 {'R', 'I', 'F', 'F', 36,   0,    0, 0, 'W',  'A',  'V', 'E', 'd', 'a', 't', 'a',
                  4,   0,   0,   0,   1,    2,    3, 4, 'f',  'm',  't', ' ', 16,  0,   0,   0,
                  1,   0,   1,   0,   0x44, 0xAC, 0, 0, 0x88, 0x58, 1,   0,   2,   0,   16,  0});
  const std::string junk = folder + "/junk.au";
  // 64 bytes of one letter make up a header that no reader matches.
  WriteWholeFile(junk, std::vector<std::uint8_t>(64, 'j'));
  const struct {
    std::string arguments;
    const char* reason;
  } cases[] = {
      {"-v " + wav + " " + folder + "/out.wav", ": data chunk before fmt chunk"},
      {"-v --to pcm16 " + wav + " " + folder + "/out.wav", ": data chunk before fmt chunk"},
      {"-v --to au " + wav + " " + folder + "/out.au", ": data chunk before fmt chunk"},
      {"-v " + wav + " -o " + folder + "/batch", ": data chunk before fmt chunk"},
      {"-v " + junk + " " + folder + "/out.wav",
       "Unsupported file format (0x8004020A): no reader recognises the file"},
      {junk + " " + folder + "/out.wav",
       "Unsupported file format (0x8004020A): no reader recognises the file"},
      {"-v --to mp3 " + junk + " " + folder + "/out.mp3",
       "Unsupported file format (0x8004020A): no reader recognises the file"},
  };
  // Every path must carry the reader's reason: one-to-one, --to pcm16, --to au and a batch. For
  // the unknown file, the reason must appear with and without -v.
  for (const auto& c : cases) {
    const CommandResult result = Cli(c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments;
    EXPECT_TRUE(Has(result.output, c.reason)) << c.arguments << "\n" << result.output;
  }
}

TEST_F(CliOptionsTest, CompletionInsertsNamesTheWriterTakes) {
  // An interactive bash on a pseudo-terminal, with the completion loaded and
  // a stand-in for the tool that prints the words it gets; Tab completes as a
  // user's key press does, quoting included.
  const std::string rc = folder + "/bashrc";
  // The shell function stands in for the tool and prints each argument it gets as <word> on its
  // own line. The test thus sees the words after bash has removed the quotes that completion
  // inserted.
  const std::string script = "source " + std::string(AUDIO_SOURCE_DIR) +
                             "/cli/audioconv.bash-completion\n"
                             "audioconv() { printf '<%s>\\n' \"$@\"; }\n"
                             "PS1='$ '\n";
  WriteWholeFile(rc, std::vector<std::uint8_t>(script.begin(), script.end()));
  const struct {
    const char* option;
    const char* typed;  // before the Tab, as printf(1) reads it
    const char* word;   // what the program gets
  } cases[] = {
      {"--format", "mu", "mu-Law"},
      {"--format", "PCM\\\\ 2", "PCM 24-bit"},
      {"--format", "\"PCM 2", "PCM 24-bit"},
      {"--format", "\\047Float 6", "Float 64-bit"},
      {"--format", "a-", "A-Law"},
      {"--format", "12", "128 kbit/s"},
      {"--format", "quality\\\\ level\\\\ 0", "Quality level 0 (highest)"},
      {"--writer", "con", "Constant Bit Rate"},
  };
  for (const auto& c : cases) {
    // script -qec runs bash on a pseudo-terminal, so readline handles the Tab as it would a key
    // press. /dev/null takes the typescript, and timeout stops a shell that never exits. " x"
    // after the Tab adds a separate argument.
    const CommandResult result =
        RunCommand("printf 'audioconv " + std::string(c.option) + " " + c.typed +
                   "\\t x\\nexit\\n' | timeout 20 script -qec 'bash --noprofile --rcfile " + rc +
                   " -i' /dev/null");
    // The tool must get the option, then the completed word whole, then x. The <x> shows that the
    // completion ended the word. The pseudo-terminal turns each newline into \r\n.
    EXPECT_TRUE(Has(result.output,
                    "<" + std::string(c.option) + ">\r\n<" + std::string(c.word) + ">\r\n<x>"))
        << c.typed << "\n"
        << result.output;
  }
}

}  // namespace
}  // namespace audio::test
