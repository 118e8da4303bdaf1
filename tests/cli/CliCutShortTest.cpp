// Inputs that hold less than their headers announce (files cut short by
// truncate, as a broken download leaves them): converted as far as they go,
// with a warning on stderr and in the report that gives both lengths; and
// --info - on the standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// The frames --info finds in a file.
long long InfoFrames(const std::string& path) {
  const std::string text = CommandOutput(std::string(AUDIO_CLI_PATH) + " --info " + path);
  const std::string label = "\nframes:";
  const std::string::size_type at = text.find(label);
  return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + label.size());
}

std::string Seconds(long long frames, int rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(frames) / rate);
  return text;
}

class CliCutShortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = FreshFolder("cli-cut");
    FreshFolder(folder + "/in");
    tone = folder + "/tone.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + tone + " synth 3 sine 440").status, 0);
  }

  // Makes `name` in the input folder with `maker` (a command that writes the
  // path given as $OUT), keeps a whole copy and cuts the file to `bytes`.
  void MakeCut(const std::string& name, const std::string& maker, long bytes) {
    const std::string path = folder + "/in/" + name;
    ASSERT_EQ(RunCommand("OUT=" + path + "; " + maker).status, 0) << maker;
    ASSERT_EQ(RunCommand("cp " + path + " " + folder + "/whole-" + name).status, 0);
    ASSERT_EQ(RunCommand("truncate -s " + std::to_string(bytes) + " " + path).status, 0);
  }

  std::string folder;
  std::string tone;
};

TEST_F(CliCutShortTest, ACutInputConvertsWithAWarningAndAReportEntry) {
  const std::string cli = AUDIO_CLI_PATH;
  const struct {
    const char* name;
    std::string maker;
    long bytes;
    int rate;
  } cases[] = {
      // Our WAV writer, 0.029 s of 3 s left.
      {"ours.wav", cli + " " + tone + " $OUT", 44 + 1280 * 4, 44100},
      // A float WAV with its fact chunk (sox), which claims the whole length.
      {"float.wav", "sox " + tone + " -e floating-point -b 32 $OUT", 20000, 44100},
      // 24-bit mono at 96 kHz, cut inside a frame.
      {"wide.wav", "sox -n -r 96000 -c 1 -b 24 $OUT synth 1 pinknoise", 40001, 96000},
      {"sox.au", "sox " + tone + " $OUT", 30000, 44100},
      {"mulaw.au", "sox " + tone + " -r 8000 -c 1 -e mu-law $OUT", 2000, 8000},
      // MP3s with a Xing/Info header that counts the frames: our writer's and
      // lame's; a tenth of the stream left.
      {"written.mp3", cli + " " + tone + " $OUT", 6000, 44100},
      {"lame.mp3", "lame --quiet -b 128 " + tone + " $OUT", 4800, 44100},
  };
  std::string list;
  for (const auto& c : cases) {
    MakeCut(c.name, c.maker, c.bytes);
    list += " " + folder + "/in/" + c.name;
  }
  const std::string report = folder + "/report.jsonl";
  const CommandResult batch =
      Cli("--ext wav -j 2 --report " + report + " -o " + folder + "/out" + list);
  ASSERT_EQ(batch.status, 0) << batch.output;
  EXPECT_TRUE(Has(batch.output, "7 files: 7 converted, 0 skipped, 0 failed")) << batch.output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = folder + "/in/" + c.name;
    std::string name = c.name;
    const std::string output = folder + "/out/" + name.substr(0, name.rfind('.')) + ".wav";
    // The header announced the whole file's length; the reader finds what
    // is left, and the output holds that.
    const long long announced = InfoFrames(folder + "/whole-" + c.name);
    const long long found = InfoFrames(input);
    ASSERT_GT(found, 0);
    ASSERT_LT(found * 5, announced);
    EXPECT_EQ(InfoFrames(output), found);
    EXPECT_TRUE(Has(batch.output, "audioconv: " + input + " -> " + output +
                                      ": warning: the input holds " + std::to_string(found) +
                                      " frames (" + Seconds(found, c.rate) + " s) of the " +
                                      std::to_string(announced) + " (" +
                                      Seconds(announced, c.rate) +
                                      " s) its header announces; what it holds was converted\n"))
        << batch.output;
    // The report's line for it, read back by Python's JSON parser.
    const CommandResult line = RunCommand(
        "python3 -c 'import json, sys\n"
        "for text in open(sys.argv[1]):\n"
        "    e = json.loads(text)\n"
        "    if e[\"input\"] == sys.argv[2]:\n"
        "        w = e[\"warning\"]\n"
        "        print(e[\"status\"], e[\"frames\"], w[\"announcedFrames\"], w[\"foundFrames\"],\n"
        "              \"%.3f %.3f\" % (w[\"announcedSeconds\"], w[\"foundSeconds\"]), "
        "w[\"message\"])' " +
        report + " " + input);
    EXPECT_EQ(line.output, "converted " + std::to_string(found) + " " + std::to_string(announced) +
                               " " + std::to_string(found) + " " + Seconds(announced, c.rate) +
                               " " + Seconds(found, c.rate) +
                               " the input holds fewer frames than its header announces\n");
  }
  EXPECT_EQ(Count(batch.output, ": warning: "), 7u);

  // -q: nothing but errors.
  const CommandResult quiet = Cli("-q --ext wav -o " + folder + "/quiet" + list);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output, "");
  // One conversion says it too.
  const std::string cut = folder + "/in/written.mp3";
  const CommandResult one = Cli(cut + " " + folder + "/one.wav");
  EXPECT_EQ(one.status, 0);
  EXPECT_TRUE(Has(one.output, "audioconv: " + cut + " -> " + folder + "/one.wav: warning: "))
      << one.output;
}

TEST_F(CliCutShortTest, WholeInputsAndOpenSizesGiveNoWarning) {
  const std::string cli = AUDIO_CLI_PATH;
  // Whole files of every kind, and the open sizes of WAV and AU written to a
  // pipe (by us and by sox), which announce no length.
  const std::vector<std::string> makers = {
      cli + " " + tone + " $OUT.wav",
      "sox " + tone + " -e floating-point -b 32 $OUT.wav",
      "sox " + tone + " $OUT.au",
      cli + " " + tone + " $OUT.mp3",
      "lame --quiet -V 2 " + tone + " $OUT.mp3",
      "twolame --quiet " + tone + " $OUT.mp2",
      cli + " " + tone + " --ext wav - > $OUT.wav",
      cli + " " + tone + " --ext au - > $OUT.au",
      "sox " + tone + " -t wav - > $OUT.wav",
      "sox " + tone + " -t au - > $OUT.au",
  };
  const std::string report = folder + "/whole.jsonl";
  std::string list;
  for (size_t i = 0; i < makers.size(); ++i) {
    const std::string out = folder + "/in/whole" + std::to_string(i);
    ASSERT_EQ(RunCommand("OUT=" + out + "; " + makers[i]).status, 0) << makers[i];
    list += " " + out +
            (Has(makers[i], "$OUT.wav")   ? ".wav"
             : Has(makers[i], "$OUT.au")  ? ".au"
             : Has(makers[i], "$OUT.mp2") ? ".mp2"
                                          : ".mp3");
  }
  const CommandResult batch =
      Cli("--ext wav -j 2 --report " + report + " -o " + folder + "/out" + list);
  ASSERT_EQ(batch.status, 0) << batch.output;
  EXPECT_FALSE(Has(batch.output, "warning")) << batch.output;
  const std::string lines = CommandOutput("cat " + report);
  EXPECT_EQ(Count(lines, "\"status\":\"converted\""), makers.size()) << lines;
  EXPECT_FALSE(Has(lines, "warning")) << lines;
}

TEST_F(CliCutShortTest, InfoReadsTheStandardInput) {
  const std::string mp3 = folder + "/tagged.mp3";
  ASSERT_EQ(RunCommand("lame --quiet -b 128 --tt Piped " + tone + " " + mp3).status, 0);
  const std::string spool = FreshFolder(folder + "/tmp");
  const std::string cli = "TMPDIR=$PWD/" + spool + " " + std::string(AUDIO_CLI_PATH);
  for (const std::string& file : {tone, mp3}) {
    SCOPED_TRACE(file);
    const std::string named = CommandOutput(cli + " --info " + file);
    const CommandResult piped = RunCommand("cat " + file + " | " + cli + " --info -");
    ASSERT_EQ(piped.status, 0) << piped.output;
    // What the reader finds in the stream is what it finds in the file (the
    // reader itself is chosen by content alone: a name says more).
    for (const char* label : {"sample format", "channels", "rate", "frames", "bit rate",
                              "average bit rate", "xing", "gapless"}) {
      const std::string start = std::string("\n") + label + ":";
      const std::string::size_type at = named.find(start);
      if (at == std::string::npos) continue;
      EXPECT_TRUE(Has(piped.output, named.substr(at, named.find('\n', at + 1) - at + 1)))
          << label << "\n"
          << piped.output;
    }
    EXPECT_TRUE(Has(piped.output, InfoLine("path", "-"))) << piped.output;
    EXPECT_TRUE(Has(piped.output, InfoLine("input path", "-"))) << piped.output;
    EXPECT_FALSE(Has(piped.output, "audioconv-")) << piped.output;
    EXPECT_TRUE(FolderEntries(spool).empty());
  }
  // A title of the file's own stays; the WAV has none to show.
  EXPECT_TRUE(
      Has(CommandOutput("cat " + mp3 + " | " + cli + " --info -"), InfoLine("title", "Piped")));
  EXPECT_FALSE(Has(CommandOutput("cat " + tone + " | " + cli + " --info -"), "title:"));
  const CommandResult json = RunCommand("cat " + mp3 + " | " + cli + " --info --json -");
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(Has(json.output, "\"path\": \"-\"")) << json.output;
  EXPECT_TRUE(Has(json.output, "\"frames\": " + std::to_string(InfoFrames(mp3)))) << json.output;

  const CommandResult empty = RunCommand(cli + " --info - </dev/null");
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(Has(empty.output, "the standard input is empty")) << empty.output;
  const CommandResult twice = RunCommand(cli + " --info - - </dev/null");
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(Has(twice.output, "- (the standard input) can be read only once")) << twice.output;
}

}  // namespace
}  // namespace audio::test
