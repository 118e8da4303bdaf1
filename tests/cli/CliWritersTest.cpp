// Every writer and sub-format --formats lists is reached: --format takes the
// first writer of the output's type that lists the name, --writer picks one
// by its description. The chain -v prints is the one that runs, with the
// resampler an encoder asks for, and the threads a batch shares out.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// The start of a line of --info as text.
std::string InfoStart(const std::string& label, const std::string& value) {
  const std::string line = InfoLine(label, value);
  return line.substr(0, line.size() - 1);
}

class CliWritersTest : public ToneInFreshFolder {
 protected:
  CliWritersTest() : ToneInFreshFolder("cli-writers") {}

  // "48000,2,192000\n": rate, channels and bit rate as ffprobe finds them.
  static std::string Probe(const std::string& path) {
    return CommandOutput(
        "ffprobe -v error -show_entries stream=sample_rate,channels,bit_rate -of csv=p=0 " + path);
  }
};

TEST_F(CliWritersTest, FormatAndWriterReachEveryMp3Writer) {
  const std::string mono96k = folder + "/mono96k.wav";
  ASSERT_EQ(RunCommand("sox -n -r 96000 -c 1 -b 16 " + mono96k + " synth 0.5 sine 440").status, 0);
  const struct {
    std::string options;
    std::string input;
    // Expected: -v lines, ffprobe's figures, and our own --info lines.
    std::vector<std::string> chain;
    std::string probed;
    std::vector<std::string> info;
  } cases[] = {
      // Constant 192 kbit/s at the input's rate and channels.
      {"--writer \"Constant Bit Rate\" --format \"192 kbit/s\"",
       input,
       {"writer:    MPEG Audio layer III - Constant Bit Rate, 192 kbit/s, 2 channels, 44100 Hz\n"},
       "44100,2,192000\n",
       {InfoLine("bit rate", "192 kbit/s"), InfoStart("xing", "Info, ")}},
      // The first .mp3 writer that lists the name: variable, with its header.
      {"--format \"quality level 2\"",
       input,
       {"writer:    MPEG Audio layer III - Variable Bit Rate, Quality level 2, 2 channels, "
        "44100 Hz\n"},
       "",
       {InfoStart("xing", "Xing, "), InfoStart("bit rate", "VBR, average ")}},
      // Only the constant writer lists 8 kbit/s; its encoder takes it at 8000 Hz.
      {"--kbps 8",
       input,
       {"resampler: 44100 to 8000 Hz, quality 4\n",
        "writer:    MPEG Audio layer III - Constant Bit Rate, 8 kbit/s, 2 channels, 8000 Hz\n"},
       "8000,2,8000\n",
       {InfoLine("rate", "8000 Hz")}},
      // The encoder takes 48000 Hz at most: its resampler shows and runs.
      {"--writer average",
       mono96k,
       {"reader:    Microsoft Waveform file, PCM 16-bit, 1 channel, 96000 Hz\n"
        "resampler: 96000 to 48000 Hz, quality 4\n",
        "writer:    MPEG Audio layer III - Average Bit Rate, 160 kbit/s, 1 channel, 48000 Hz\n"},
       "",
       {InfoLine("rate", "48000 Hz"), InfoLine("channels", "1 (mask 0x4)")}},
  };
  for (const auto& c : cases) {
    const std::string output = folder + "/out.mp3";
    const CommandResult result = Cli("-v " + c.options + " " + c.input + " " + output);
    ASSERT_EQ(result.status, 0) << c.options << "\n" << result.output;
    for (const std::string& line : c.chain) {
      EXPECT_TRUE(Has(result.output, line)) << c.options << "\n" << result.output;
    }
    if (!c.probed.empty()) {
      EXPECT_EQ(Probe(output), c.probed) << c.options;
    }
    const CommandResult info = Cli("--info " + output);
    for (const std::string& line : c.info) {
      EXPECT_TRUE(Has(info.output, line)) << c.options << "\n" << info.output;
    }
  }
}

TEST_F(CliWritersTest, AWriterOrNameThatFitsNoneListsWhatThereIs) {
  const struct {
    std::string options;
    const char* output;
    int status;
    std::string message;
  } cases[] = {
      {"--writer nothing", "out.mp3", 2,
       "no writer of .mp3 output has \"nothing\" in its description; --writer takes part of "
       "\"MPEG Audio layer III - Average Bit Rate\", \"MPEG Audio layer III - Constant Bit "
       "Rate\", \"MPEG Audio layer III - Variable Bit Rate\"\n"},
      {"--writer \"bit rate\"", "out.mp3", 2,
       "--writer \"bit rate\" fits 3 writers of .mp3 output, "},
      {"--writer waveform", "out.au", 2, "--writer takes part of \"Sun,NeXT,DEC Audio file\"\n"},
      {"--to mp3 --writer constant", "out.mp3", 2, "--writer, --channels and --rate do not apply"},
      {"--to pcm16 --threads 1", "out.wav", 2, "--threads does not apply to --to"},
      {"--writer variable --format \"192 kbit/s\"", "out.mp3", 1,
       "the writer \"MPEG Audio layer III - Variable Bit Rate\" has no \"192 kbit/s\"; it takes "
       "\"Quality level 9 (lowest)\", "},
      {"--format \"Quality level 12\"", "out.mp3", 1,
       "no writer of .mp3 output has \"Quality level 12\"; \"MPEG Audio layer III - Average Bit "
       "Rate\" takes \"80 kbit/s\", "},
      {"--format \"Quality level 12\"", "out.mp3", 1,
       "; \"MPEG Audio layer III - Variable Bit Rate\" takes \"Quality level 9 (lowest)\", "},
  };
  for (const auto& c : cases) {
    const std::string before = Snapshot(folder);
    const CommandResult result = Cli(c.options + " " + input + " " + folder + "/" + c.output);
    EXPECT_EQ(result.status, c.status) << c.options;
    EXPECT_TRUE(Has(result.output, c.message)) << c.options << "\n" << result.output;
    if (c.status == 2) {
      EXPECT_TRUE(Has(result.output, "Try 'audioconv --help'")) << c.options;
    }
    EXPECT_EQ(Snapshot(folder), before) << c.options;
  }
}

TEST_F(CliWritersTest, ABatchThatFillsTheCoresRunsEachConversionOnOneThread) {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  std::string inputs;
  for (unsigned i = 0; i <= cores; ++i) {
    const std::string copy = folder + "/in" + std::to_string(i) + ".wav";
    ASSERT_EQ(RunCommand("cp " + input + " " + copy).status, 0);
    inputs += " " + copy;
  }
  // The planner's decision as -v prints it, per conversion: with as many
  // jobs as cores (given or by default) one thread each, and with one job
  // the threads a single conversion has.
  const std::string alone = cores >= 2 ? "  threads:   2 (" : "  threads:   1 (";
  const struct {
    std::string jobs;
    std::string extension;
    std::string threads;
  } cases[] = {
      {"-j " + std::to_string(cores), "wav",
       "  threads:   1 (every stage runs on the calling thread)\n"},
      {"", "mp3", "  threads:   1 (every stage runs on the calling thread)\n"},
      {"-j 1", "wav", alone},
      {"-j 1 --threads 1", "wav", "  threads:   1 (every stage runs on the calling thread)\n"},
  };
  for (const auto& c : cases) {
    const std::string out = FreshFolder(folder + "/batch");
    const CommandResult result =
        Cli("-v " + c.jobs + " --ext " + c.extension + inputs + " -o " + out);
    ASSERT_EQ(result.status, 0) << result.output;
    size_t conversions = 0;
    size_t matching = 0;
    for (size_t at = result.output.find("  threads:   "); at != std::string::npos;
         at = result.output.find("  threads:   ", at + 1)) {
      ++conversions;
      if (result.output.compare(at, c.threads.size(), c.threads) == 0) ++matching;
    }
    EXPECT_EQ(conversions, cores + 1) << c.jobs << "\n" << result.output;
    EXPECT_EQ(matching, cores + 1) << c.jobs << "\n" << result.output;
  }
  // One conversion alone has every core, or the ones --threads gives it, and
  // writes the same bytes either way.
  const CommandResult one = Cli("-v " + input + " " + folder + "/alone.wav");
  EXPECT_TRUE(Has(one.output, alone.substr(2))) << one.output;
  const CommandResult single = Cli("-v --threads 1 " + input + " " + folder + "/single.wav");
  EXPECT_TRUE(Has(single.output, "threads:   1 (every stage runs on the calling thread)\n"))
      << single.output;
  EXPECT_EQ(ReadWholeFile(folder + "/single.wav"), ReadWholeFile(folder + "/alone.wav"));
  // A process pinned to one core plans for that core, not the machine's.
  const CommandResult pinned = RunCommand("taskset -c 0 " + std::string(AUDIO_CLI_PATH) + " -v " +
                                          input + " " + folder + "/pinned.wav");
  EXPECT_TRUE(Has(pinned.output, "threads:   1 (every stage runs on the calling thread)\n"))
      << pinned.output;
  EXPECT_EQ(ReadWholeFile(folder + "/pinned.wav"), ReadWholeFile(folder + "/alone.wav"));
}

}  // namespace
}  // namespace audio::test
