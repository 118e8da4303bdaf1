// What audioconv meets outside plain files: a reader of its messages that
// goes away (a closed pipe), and inputs that are not regular files (a FIFO
// would block the open, a device never ends).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

class CliPipeTest : public ToneInFreshFolder {
 protected:
  CliPipeTest() : ToneInFreshFolder("cli-pipe") {}

  // The exit status the command in `file` left, -1 when there is none.
  int StatusIn(const std::string& file) {
    const std::string text = CommandOutput("cat " + file);
    return text.empty() ? -1 : std::stoi(text);
  }
};

TEST_F(CliPipeTest, AClosedMessagePipeEndsNeitherAConversionNorABatch) {
  // Long enough that the progress line is drawn again, and the batch prints
  // again, well after the reader has gone.
  const std::string longInput = folder + "/long.wav";
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + longInput + " synth 20 sine 440").status, 0);

  const CommandResult single =
      RunCommand("(" + std::string(AUDIO_CLI_PATH) + " --progress " + longInput + " " + folder +
                 "/out.mp3; echo $? > " + folder + "/status) 2>&1 | head -c 20");
  EXPECT_EQ(single.output.size(), 20u) << single.output;
  EXPECT_EQ(StatusIn(folder + "/status"), 0) << "ended by SIGPIPE or failed";
  EXPECT_NEAR(std::stod(CommandOutput("soxi -D " + folder + "/out.mp3")), 20.0, 0.1);
  EXPECT_TRUE(TemporaryFiles(folder).empty());

  const std::string out = FreshFolder(folder + "/batch");
  std::string inputs;
  for (int i = 0; i < 4; ++i) {
    const std::string copy = folder + "/copy" + std::to_string(i) + ".wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + copy + " synth 8 sine 440").status, 0);
    inputs += " " + copy;
  }
  const CommandResult batch =
      RunCommand("(" + std::string(AUDIO_CLI_PATH) + " -j 2 --rate 48001 --ext wav" + inputs +
                 " -o " + out + "; echo $? > " + folder + "/status) | head -1");
  EXPECT_TRUE(Has(batch.output, ": ok (")) << batch.output;
  EXPECT_EQ(StatusIn(folder + "/status"), 0) << batch.output;
  for (int i = 0; i < 4; ++i) {
    const std::string output = out + "/copy" + std::to_string(i) + ".wav";
    EXPECT_EQ(CommandOutput("soxi -s " + output), std::to_string(8 * 48001) + "\n") << output;
  }
  EXPECT_TRUE(TemporaryFiles(out).empty());
}

TEST_F(CliPipeTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  const std::string fifo = folder + "/fifo.wav";
  const std::string socket = folder + "/socket.wav";
  ASSERT_EQ(RunCommand("mkfifo " + fifo).status, 0);
  ASSERT_EQ(RunCommand("python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"" + socket +
                       "\")'")
                .status,
            0);
  const struct {
    std::string path;
    const char* kind;
  } inputs[] = {{fifo, "a FIFO"}, {socket, "a socket"}, {"/dev/zero", "a character device"}};
  const std::string output = folder + "/out.wav";
  for (const auto& in : inputs) {
    const std::string commands[] = {
        in.path + " " + output,
        "--to pcm16 " + in.path + " " + output,
        "--info " + in.path,
        "--info --json " + in.path,
        in.path + " " + input + " -o " + folder + "/batch --ext au",
    };
    for (const std::string& command : commands) {
      // The timeout only keeps a hang from stopping the test run.
      const CommandResult result =
          RunCommand("timeout 20 " + std::string(AUDIO_CLI_PATH) + " " + command);
      EXPECT_EQ(result.status, 1) << command << "\n" << result.output;
      EXPECT_TRUE(Has(result.output, "Couldn't open file (0x80040203)")) << result.output;
      EXPECT_TRUE(Has(result.output, std::string("not a regular file (") + in.kind + ")"))
          << result.output;
      EXPECT_FALSE(FileExists(output)) << command;
    }
  }
  // The rest of the batch went on.
  EXPECT_EQ(CommandOutput("soxi -s " + folder + "/batch/in.au"), "22050\n");
}

}  // namespace
}  // namespace audio::test
