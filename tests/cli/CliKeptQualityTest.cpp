// Without --format audioconv keeps its inputs' quality: WAV and AU outputs
// keep the sample format, MPEG audio re-encoded as MP3 or MP2 keeps at least
// its bit rate; one note when that cannot be. The exports keep their fixed
// formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// soxi's view of a file: encoding, bits per sample and rate.
std::string SoxView(const std::string& path) {
  return Trimmed(CommandOutput("soxi -e " + path)) + ", " +
         Trimmed(CommandOutput("soxi -b " + path)) + " bits, " +
         Trimmed(CommandOutput("soxi -r " + path)) + " Hz";
}

// The bit rate of an MPEG audio file as ffprobe measures it, in kbit/s.
double ProbedKbps(const std::string& path) {
  const std::string text =
      CommandOutput("ffprobe -v error -show_entries format=bit_rate -of default=nw=1:nk=1 " + path);
  return std::atof(text.c_str()) / 1000;
}

class CliKeptQualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = FreshFolder("cli-kept");
    FreshFolder(folder + "/in");
    // Noise, so that an encoder of an average bit rate reaches its target.
    const std::string noise = folder + "/noise.wav";
    ASSERT_EQ(
        RunCommand("sox -n -r 44100 -c 2 -b 16 " + noise + " synth 2 pinknoise vol 0.5").status, 0);
    const std::string makers[] = {
        "sox -n -r 96000 -c 2 -b 24 " + folder + "/in/w24.wav synth 0.4 pinknoise",
        "sox -n -r 48000 -c 1 -e floating-point -b 32 " + folder + "/in/f32.wav synth 0.4 sine 440",
        "sox -n -r 44100 -c 1 -e floating-point -b 64 " + folder + "/in/f64.au synth 0.4 sine 440",
        "sox -n -r 22050 -c 1 -b 8 " + folder + "/in/u8.wav synth 0.4 sine 440",
        "sox -n -r 8000 -c 1 -e mu-law " + folder + "/in/mu.au synth 0.4 sine 440",
        "sox -n -r 8000 -c 1 -e a-law " + folder + "/in/alaw.wav synth 0.4 sine 440",
        "lame --quiet -b 192 " + noise + " " + folder + "/in/cbr192.mp3",
        "lame --quiet -b 320 " + noise + " " + folder + "/in/cbr320.mp3",
        "lame --quiet -V 0 " + noise + " " + folder + "/in/vbr.mp3",
        "twolame --quiet -b 224 " + noise + " " + folder + "/in/mp2at224.mp2",
    };
    for (const std::string& maker : makers) ASSERT_EQ(RunCommand(maker).status, 0) << maker;
  }

  // The bit rate of an input as audioconv --info measures it (the average).
  static double InfoKbps(const std::string& path) {
    const std::string text = CommandOutput(std::string(AUDIO_CLI_PATH) + " --info " + path);
    const std::string label = "average bit rate: ";
    const std::string::size_type at = text.find(label);
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + label.size());
  }

  std::string folder;
};

TEST_F(CliKeptQualityTest, ABatchWithoutFormatKeepsSampleFormatsAndBitRates) {
  const struct {
    const char* input;
    // The writer's line of the chain (-v), for MPEG output; null for a
    // sample format, which must be the input's.
    const char* writer;
  } cases[] = {
      {"w24.wav", nullptr},
      {"f32.wav", nullptr},
      {"f64.au", nullptr},
      {"u8.wav", nullptr},
      {"mu.au", nullptr},
      {"alaw.wav", nullptr},
      // The constant bit rate writer, whose frames never fall below it.
      {"cbr192.mp3", "MPEG Audio layer III - Constant Bit Rate, 192 kbit/s"},
      {"cbr320.mp3", "MPEG Audio layer III - Constant Bit Rate, 320 kbit/s"},
      {"mp2at224.mp2", "MPEG Audio layer II - Constant Bit Rate, 224 kbit/s"},
  };
  std::string list;
  for (const auto& c : cases) list += std::string(" ") + folder + "/in/" + c.input;
  const CommandResult batch = Cli("-v -j 2 -o " + folder + "/out" + list);
  ASSERT_EQ(batch.status, 0) << batch.output;
  EXPECT_FALSE(Has(batch.output, "note:")) << batch.output;
  for (const auto& c : cases) {
    const std::string input = folder + "/in/" + c.input;
    const std::string output = folder + "/out/" + c.input;
    ASSERT_TRUE(FileExists(output)) << c.input;
    if (c.writer == nullptr) {
      EXPECT_EQ(SoxView(output), SoxView(input)) << c.input;
      continue;
    }
    EXPECT_TRUE(Has(batch.output, std::string("writer:    ") + c.writer)) << batch.output;
    // Measured, the output holds at least the input's bit rate.
    EXPECT_GE(ProbedKbps(output), ProbedKbps(input) - 0.5) << c.input;
  }
}

TEST_F(CliKeptQualityTest, AVariableBitRateInputGetsTheListedRateAboveItsAverage) {
  const std::string input = folder + "/in/vbr.mp3";
  const double average = InfoKbps(input);
  ASSERT_GT(average, 100) << "lame -V 0 of pink noise";
  // The listed bit rates of the .mp3 writers, as --formats shows them.
  const std::vector<int> listed = {8,  16,  24,  32,  40,  48,  56,  64, 80,
                                   96, 112, 128, 160, 192, 224, 256, 320};
  int expected = 0;
  for (const int kbps : listed) {
    if (kbps >= static_cast<int>(average + 0.5)) {
      expected = kbps;
      break;
    }
  }
  ASSERT_GT(expected, 0) << average;
  const std::string output = folder + "/vbr-out.mp3";
  const CommandResult result = Cli("-v " + input + " " + output);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(Has(result.output, ", " + std::to_string(expected) + " kbit/s, 2 channels"))
      << average << "\n"
      << result.output;
  EXPECT_FALSE(Has(result.output, "note:")) << result.output;
}

TEST_F(CliKeptQualityTest, OneNoteWhenBitRatesCannotBeKept) {
  // 384 kbit/s MP2 is above every MP3 writer's list; so is 320 kbit/s at a
  // rate where MPEG-2's bit rates stop at 160.
  const std::string high = folder + "/in/high.mp2";
  ASSERT_EQ(RunCommand("twolame --quiet -b 384 " + folder + "/noise.wav " + high).status, 0);
  const std::string high2 = folder + "/in/high2.mp2";
  ASSERT_EQ(RunCommand("cp " + high + " " + high2).status, 0);
  const std::string keep = folder + "/in/cbr192.mp3";
  const std::string out = folder + "/notes";
  const CommandResult batch =
      Cli("-v --ext mp3 -j 2 -o " + out + " " + high + " " + keep + " " + high2);
  ASSERT_EQ(batch.status, 0) << batch.output;
  EXPECT_EQ(Count(batch.output, "note:"), 1u) << batch.output;
  EXPECT_TRUE(Has(batch.output, "audioconv: note: 2 outputs could not keep the input's quality (" +
                                    high + ": its 384 kbit/s are more than \"320 kbit/s\""))
      << batch.output;
  EXPECT_TRUE(Has(batch.output, "--format chooses the sub-format")) << batch.output;
  EXPECT_EQ(Count(batch.output, "Constant Bit Rate, 320 kbit/s"), 2u) << batch.output;
  EXPECT_GE(ProbedKbps(out + "/high.mp3"), 315);

  const CommandResult low = Cli("--rate 16000 " + folder + "/in/cbr320.mp3 " + out + "/low.mp3");
  ASSERT_EQ(low.status, 0) << low.output;
  EXPECT_TRUE(Has(low.output, "note: 1 output could not keep the input's quality")) << low.output;
  EXPECT_TRUE(Has(low.output, "the highest bit rate of its writers at 16000 Hz")) << low.output;

  // -q: errors only.
  const CommandResult quiet = Cli("-q --ext mp3 -o " + folder + "/quiet " + high + " " + high2);
  ASSERT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(quiet.output, "");
}

TEST_F(CliKeptQualityTest, FormatWriterAndExportsStillDecide) {
  const std::string w24 = folder + "/in/w24.wav";
  const std::string cbr192 = folder + "/in/cbr192.mp3";
  const struct {
    std::string arguments;
    const char* output;
    const char* expected;  // soxi's view, or the -v writer line
  } cases[] = {
      // The same input through one conversion and the standard input.
      {w24, "one.wav", "Signed Integer PCM, 24 bits, 96000 Hz"},
      {"- < " + w24, "pipe.wav", "Signed Integer PCM, 24 bits, 96000 Hz"},
      {"--format \"PCM 16-bit\" " + w24, "sixteen.wav", "Signed Integer PCM, 16 bits, 96000 Hz"},
      {"--to pcm16 " + w24, "export.wav", "Signed Integer PCM, 16 bits, 22050 Hz"},
      {"--kbps 128 " + cbr192, "kbps.mp3", "Average Bit Rate, 128 kbit/s"},
      {"--writer Constant " + cbr192, "constant.mp3", "Constant Bit Rate, 192 kbit/s"},
      // Quality levels take no bit rate: the writer's default.
      {"--writer Variable " + cbr192, "variable.mp3", "Variable Bit Rate, Quality level 4"},
      // Decoded MPEG audio is the writer's default.
      {cbr192, "decoded.wav", "Signed Integer PCM, 16 bits, 44100 Hz"},
  };
  for (const auto& c : cases) {
    const std::string output = folder + "/" + c.output;
    const CommandResult result = Cli("-v " + c.arguments + " " + output);
    ASSERT_EQ(result.status, 0) << c.arguments << "\n" << result.output;
    EXPECT_FALSE(Has(result.output, "note:")) << result.output;
    if (Has(c.output, ".wav")) {
      EXPECT_EQ(SoxView(output), c.expected) << c.arguments;
    } else {
      EXPECT_TRUE(Has(result.output, c.expected)) << c.arguments << "\n" << result.output;
    }
  }
}

}  // namespace
}  // namespace audio::test
