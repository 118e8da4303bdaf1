// A read that fails in the middle of an input (a bad sector, a network file
// gone) ends the conversion with 0x80040205 instead of passing for the end of
// the file: WAV, AU, MP3 and system-stream inputs, with the failure in the
// samples, in the MPEG counting pass, in its decoding pass and in the tag
// scan. The failure is made by a preloaded library that fails the reads of
// the input from a byte offset on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/MpegPeerFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

struct ReadErrorCase {
  const char* name;
  const char* input;  // a file of the inputs made below
  double at;          // where reads start failing, as a part of the file
  int pass;           // which read over that point fails first
};

// The inputs, made once: 4 s of a stereo tone in each form.
std::string Input(const std::string& name) {
  const std::string path = ScratchPath("readerror-" + name);
  if (FileExists(path)) return path;
  const std::string wav = ScratchPath("readerror-source.wav");
  if (!FileExists(wav)) {
    EXPECT_EQ(
        RunCommand("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 4 sine 300-3000 sine 500 gain -6")
            .status,
        0);
  }
  std::string command;
  if (name == "in.wav") command = "cp " + wav + " " + path;
  if (name == "in.au") command = "sox " + wav + " " + path;
  if (name == "in.mp3") command = "lame --quiet -b 128 --tt title " + wav + " " + path;
  if (name == "in.mpg") {
    command = "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25:duration=5 -i " + wav +
              " -map 0:v -map 1:a -c:v mpeg1video -b:v 200k -c:a mp2 -b:a 192k -f mpeg " + path;
  }
  EXPECT_EQ(RunCommand(command).status, 0) << command;
  return path;
}

std::string Preloaded(const std::string& input, const ReadErrorCase& c) {
  const auto size = ReadWholeFile(input).size();
  const auto from = static_cast<std::size_t>(c.at * static_cast<double>(size));
  return "AUDIO_FAIL_READ_PATH=" + input + " AUDIO_FAIL_READ_FROM=" + std::to_string(from) +
         " AUDIO_FAIL_READ_PASS=" + std::to_string(c.pass) +
         " LD_PRELOAD=" AUDIO_FAILING_READ_SHIM " " AUDIO_CLI_PATH;
}

class ReadErrorTest : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadErrorTest, FailsWithCouldNotReadAndKeepsTheTarget) {
  const ReadErrorCase& c = GetParam();
  const std::string input = Input(c.input);
  ASSERT_TRUE(FileExists(input));
  const std::string tool = Preloaded(input, c);

  // Undisturbed, the same conversions succeed.
  const std::string plain = ScratchPath(std::string("readerror-plain-") + c.name + ".wav");
  ASSERT_EQ(RunCommand(std::string(AUDIO_CLI_PATH) + " " + input + " " + plain).status, 0);

  // The export (audioWAV2PCM16), whose code the tool prints.
  const std::string exported = ScratchPath(std::string("readerror-export-") + c.name + ".wav");
  const CommandResult viaExport = RunCommand(tool + " --to pcm16 " + input + " " + exported);
  EXPECT_EQ(viaExport.status, 1) << viaExport.output;
  EXPECT_NE(viaExport.output.find("0x80040205"), std::string::npos) << viaExport.output;

  // The tool's own chain: exit 1, the reason from the system, and the file
  // that was there before is still there as it was.
  const std::string target = ScratchPath(std::string("readerror-target-") + c.name + ".wav");
  const std::vector<std::uint8_t> before = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};
  WriteWholeFile(target, before);
  const CommandResult run = RunCommand(tool + " " + input + " " + target);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Couldn't read from file (0x80040205)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Input/output error"), std::string::npos) << run.output;
  EXPECT_EQ(ReadWholeFile(target), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadErrorTest,
                         ::testing::Values(ReadErrorCase{"wav_samples", "in.wav", 0.5, 1},
                                           ReadErrorCase{"au_samples", "in.au", 0.5, 1},
                                           ReadErrorCase{"mp3_counting", "in.mp3", 0.5, 1},
                                           ReadErrorCase{"mp3_decoding", "in.mp3", 0.5, 2},
                                           ReadErrorCase{"mp3_id3v1_scan", "in.mp3", 0.9995, 1},
                                           ReadErrorCase{"mpg_counting", "in.mpg", 0.5, 1},
                                           ReadErrorCase{"mpg_decoding", "in.mpg", 0.5, 2}),
                         [](const ::testing::TestParamInfo<ReadErrorCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace audio::test
