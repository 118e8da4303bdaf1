// "-" as the input and the output of audioconv, in pipes as a shell user
// writes them: what comes out is what the file-to-file conversion gives,
// other tools read it from the pipe, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <string>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

class CliStandardStreamsTest : public ToneInFreshFolder {
 protected:
  CliStandardStreamsTest() : ToneInFreshFolder("cli-streams") {}

  void SetUp() override {
    ToneInFreshFolder::SetUp();
    // The spooled standard input goes here, where the test can look.
    spool = FreshFolder(folder + "/tmp");
    cli = "TMPDIR=$PWD/" + spool + " " + std::string(AUDIO_CLI_PATH);
    mp3 = folder + "/in.mp3";
    ASSERT_EQ(Cli(input + " " + mp3).status, 0);
  }

  // The samples of a file as sox decodes them, as a checksum.
  static std::string Samples(const std::string& file) {
    return CommandOutput("sox " + file + " -t raw - | md5sum");
  }
  // The bytes of a file in hexadecimal, one string (od is in coreutils).
  static std::string Hex(const std::string& file) {
    return CommandOutput("od -An -v -tx1 " + file + " | tr -d ' \\n'");
  }

  std::string spool;
  std::string cli;
  std::string mp3;
};

TEST_F(CliStandardStreamsTest, StandardInputConvertsAsTheFileDoes) {
  // WAV, AU and MP3 on the standard input, recognised by their content alone.
  const std::string au = folder + "/in.au";
  ASSERT_EQ(Cli(input + " " + au).status, 0);
  for (const std::string& in : {input, au, mp3}) {
    const std::string viaFile = folder + "/file.wav";
    const std::string viaPipe = folder + "/pipe.wav";
    ASSERT_EQ(Cli(in + " " + viaFile).status, 0) << in;
    const CommandResult piped = RunCommand("cat " + in + " | " + cli + " - --ext wav " + viaPipe);
    ASSERT_EQ(piped.status, 0) << in << "\n" << piped.output;
    EXPECT_EQ(Samples(viaPipe), Samples(viaFile)) << in;
    EXPECT_EQ(CommandOutput("soxi -s " + viaPipe), CommandOutput("soxi -s " + viaFile)) << in;
    // The temporary file's name is no title of the output.
    EXPECT_FALSE(Has(CommandOutput("strings " + viaPipe), "audioconv-")) << in;
    EXPECT_TRUE(FolderEntries(spool).empty()) << in;
  }
}

TEST_F(CliStandardStreamsTest, WavOnTheStandardOutputIsReadBySoxAndHasOpenSizes) {
  const std::string viaFile = folder + "/file.wav";
  ASSERT_EQ(Cli(mp3 + " " + viaFile).status, 0);
  const std::string fromSox = folder + "/sox.wav";
  const std::string raw = folder + "/raw.wav";
  ASSERT_EQ(RunCommand(cli + " " + mp3 + " --ext wav - | sox -t wav - " + fromSox).status, 0);
  EXPECT_EQ(Samples(fromSox), Samples(viaFile));
  EXPECT_EQ(CommandOutput("soxi -s " + fromSox), CommandOutput("soxi -s " + viaFile));

  // As ffmpeg writes WAV to a pipe: RIFF and data sizes 0xFFFFFFFF, and
  // nothing after the samples.
  ASSERT_EQ(RunCommand(cli + " -v " + mp3 + " --ext wav - | cat > " + raw, ErrorOutput::kDiscarded)
                .status,
            0);
  const std::string all = Hex(raw);
  EXPECT_EQ(all.substr(0, 24), "52494646ffffffff57415645");
  const std::size_t data = all.find("64617461ffffffff");
  ASSERT_NE(data, std::string::npos);
  const long frames = std::stol(CommandOutput("soxi -s " + viaFile));
  EXPECT_EQ(all.size() / 2, data / 2 + 8 + static_cast<std::size_t>(frames) * 4);
  // Our own reader takes it to the end too.
  const std::string back = folder + "/back.wav";
  ASSERT_EQ(Cli(raw + " " + back).status, 0);
  EXPECT_EQ(Samples(back), Samples(viaFile));
}

TEST_F(CliStandardStreamsTest, StandardInputToStandardOutputAndMessagesOnStderr) {
  const std::string out = folder + "/out.au";
  const std::string errors = folder + "/errors.txt";
  const CommandResult result =
      RunCommand("cat " + input + " | " + cli + " -v --progress - --ext au - 2>" + errors +
                 " | sox -t au - " + out);
  ASSERT_EQ(result.status, 0) << CommandOutput("cat " + errors);
  const std::string viaFile = folder + "/file.au";
  ASSERT_EQ(Cli(input + " " + viaFile).status, 0);
  EXPECT_EQ(Samples(out), Samples(viaFile));
  // -v's chain and the result line went to stderr, not into the audio.
  const std::string messages = CommandOutput("cat " + errors);
  EXPECT_TRUE(Has(messages, "writer:")) << messages;
  EXPECT_TRUE(Has(messages, "- -> -: ok")) << messages;
  EXPECT_TRUE(FolderEntries(spool).empty());
}

TEST_F(CliStandardStreamsTest, Mp3OnTheStandardOutputHasNoGaplessHeader) {
  const std::string viaFile = folder + "/file.mp3";
  const std::string streamed = folder + "/stream.mp3";
  ASSERT_EQ(Cli(input + " " + viaFile).status, 0);
  ASSERT_EQ(RunCommand(cli + " " + input + " --ext mp3 - | cat > " + streamed).status, 0);
  const std::string bytes = Hex(streamed);
  EXPECT_EQ(bytes.find("58696e67"), std::string::npos) << "a Xing header";
  EXPECT_EQ(bytes.find("496e666f"), std::string::npos) << "an Info header";
  // The file's frames without its header frame: the same audio, one frame
  // shorter.
  const long fileBytes = std::stol(CommandOutput("stat -c %s " + viaFile));
  const long streamBytes = std::stol(CommandOutput("stat -c %s " + streamed));
  EXPECT_LT(streamBytes, fileBytes);
  // Decoded without the gapless length, a player gives the encoder's delay
  // and padding too: whole frames of 1152 samples, at least the input's
  // 22050 and less than one frame more than it plus the delay of 1105.
  const long decoded =
      std::stol(CommandOutput("ffmpeg -v error -i " + streamed + " -f s16le - | wc -c")) / 4;
  EXPECT_EQ(decoded % 1152, 0) << decoded;
  EXPECT_GE(decoded, 22050 + 1105) << decoded;
  EXPECT_LT(decoded, 22050 + 1105 + 1152) << decoded;
  // The file's header tells a player the exact length.
  EXPECT_EQ(std::stol(CommandOutput("ffmpeg -v error -i " + viaFile + " -f s16le - | wc -c")) / 4,
            22050);
  EXPECT_EQ(RunQuietly("mpg123 -q -w " + folder + "/mpg123.wav " + streamed), 0);
  EXPECT_EQ(std::stol(CommandOutput("soxi -s " + folder + "/mpg123.wav")), decoded);
  // The file's audio frames, decoded without its gapless length, are as long.
  EXPECT_EQ(RunQuietly("mpg123 -q --no-gapless -w " + folder + "/whole.wav " + viaFile), 0);
  EXPECT_EQ(std::stol(CommandOutput("soxi -s " + folder + "/whole.wav")), decoded);
}

TEST_F(CliStandardStreamsTest, Mp2OnTheStandardOutputIsTheFilesBytes) {
  const std::string viaFile = folder + "/file.mp2";
  const std::string streamed = folder + "/stream.mp2";
  ASSERT_EQ(Cli(input + " " + viaFile).status, 0);
  ASSERT_EQ(RunCommand(cli + " " + input + " --ext mp2 - | cat > " + streamed).status, 0);
  EXPECT_EQ(CommandOutput("md5sum < " + streamed), CommandOutput("md5sum < " + viaFile));
}

TEST_F(CliStandardStreamsTest, AnExportGoesToTheStandardOutputAsItsFile) {
  const struct {
    const char* exportName;
    const char* type;
  } cases[] = {{"pcm16", "wav"}, {"au", "au"}, {"mp3", "mp3"}};
  for (const auto& c : cases) {
    const std::string viaFile = folder + "/export." + c.type;
    const std::string streamed = folder + "/stream." + c.type;
    ASSERT_EQ(Cli(std::string("--to ") + c.exportName + " " + input + " " + viaFile).status, 0);
    ASSERT_EQ(
        RunCommand(cli + " --to " + c.exportName + " " + input + " - | cat > " + streamed).status,
        0);
    EXPECT_EQ(CommandOutput("md5sum < " + streamed), CommandOutput("md5sum < " + viaFile))
        << c.exportName;
  }
  EXPECT_TRUE(FolderEntries(spool).empty());
}

TEST_F(CliStandardStreamsTest, EmptyOrForeignInputFailsAndLeavesNoTemporaryFile) {
  const std::string text = folder + "/text.txt";
  ASSERT_EQ(RunCommand("seq 1 20000 > " + text).status, 0);
  const struct {
    std::string feed;
    const char* message;
  } cases[] = {
      {"cat /dev/null", "the standard input is empty"},
      {"cat " + text, "no reader recognises the file"},
      {"head -c 3000 " + input + " | tail -c 2000", "no reader recognises the file"},
  };
  for (const auto& c : cases) {
    const std::string out = folder + "/out.wav";
    const CommandResult result = RunCommand(c.feed + " | " + cli + " - --ext wav " + out);
    EXPECT_EQ(result.status, 1) << c.feed << "\n" << result.output;
    EXPECT_TRUE(Has(result.output, "audioconv: - -> ")) << result.output;
    EXPECT_TRUE(Has(result.output, c.message)) << result.output;
    EXPECT_FALSE(FileExists(out));
    EXPECT_TRUE(FolderEntries(spool).empty()) << c.feed;
    EXPECT_TRUE(TemporaryFiles(folder).empty()) << c.feed;
  }
}

TEST_F(CliStandardStreamsTest, AnInterruptRemovesTheSpooledInput) {
  // The input arrives, then the pipe stays open while audioconv waits for
  // the rest; Ctrl-C then.
  const CommandResult result =
      RunCommand("{ cat " + input + "; sleep 4; } | " + cli + " - --ext wav " + folder +
                 "/out.wav & pid=$!; sleep 1; ls -A " + spool +
                 " | wc -l; kill -INT $pid; wait $pid; echo $?");
  EXPECT_EQ(result.output, "1\n130\n") << "one spooled file, then an interrupted end";
  EXPECT_TRUE(FolderEntries(spool).empty());
  EXPECT_FALSE(FileExists(folder + "/out.wav"));
}

TEST_F(CliStandardStreamsTest, UsageErrorsOfTheStreams) {
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {input + " -", "the output - (the standard output) needs --ext EXT or --to"},
      {"--to pcm16 --ext wav " + input + " -", "--to fixes the type of the output -"},
      {"--ext wav " + input + " out.wav",
       "--ext applies only with -o DIR or the input or output -"},
      {"- --ext mp3 " + folder + "/out.wav",
       "--ext mp3 and the output " + folder + "/out.wav name different types"},
      {"--ext flac " + input + " -", "no writer writes that extension"},
      {"- " + input + " -o " + folder + "/batch", "- (the standard input) is an input of one"},
  };
  for (const auto& c : cases) {
    const CommandResult result = RunCommand(cli + " " + c.arguments + " </dev/null");
    EXPECT_EQ(result.status, 2) << c.arguments << "\n" << result.output;
    EXPECT_TRUE(Has(result.output, c.message)) << result.output;
  }
}

TEST_F(CliStandardStreamsTest, AStandardOutputThatIsTheInputIsRefused) {
  const std::string before = CommandOutput("md5sum < " + input);
  const std::string errors = folder + "/errors.txt";
  const CommandResult result = RunCommand(
      cli + " " + input + " --ext wav - >> " + input + " 2> " + errors, ErrorOutput::kAsWritten);
  const std::string message = CommandOutput("cat " + errors);
  EXPECT_EQ(result.status, 1) << message;
  EXPECT_TRUE(Has(message, "the standard output is the input file")) << message;
  EXPECT_EQ(CommandOutput("md5sum < " + input), before);
}

}  // namespace
}  // namespace audio::test
