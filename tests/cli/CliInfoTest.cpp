// --info on several files, as text and as JSON that a JSON parser reads back;
// --formats in UTF-8 with the defaults marked.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Parses the JSON with Python's parser and flattens it into "0.tags.title"
// style keys, each value as Python's json.dumps writes it.
std::map<std::string, std::string> ParseJson(const std::string& path, int* status) {
  // The Python walk turns nested objects and arrays into dotted keys. For example,
  // [{"tags":{"title":"x"}}] prints 0.tags.title="x". Strings keep their quotes, and
  // ensure_ascii=False leaves non-ASCII text as UTF-8 instead of escapes.
  const CommandResult result = RunCommand(
      "python3 -c 'import json, sys\n"
      "def walk(prefix, value):\n"
      "    if isinstance(value, dict):\n"
      "        for k, v in value.items(): walk(prefix + \".\" + k if prefix else k, v)\n"
      "    elif isinstance(value, list):\n"
      "        for i, v in enumerate(value): walk(prefix + \".\" + str(i) if prefix else str(i), "
      "v)\n"
      "    else: print(prefix + \"=\" + json.dumps(value, ensure_ascii=False))\n"
      "walk(\"\", json.load(open(sys.argv[1], encoding=\"utf-8\")))' " +
      path);
  *status = result.status;
  std::map<std::string, std::string> values;
  std::istringstream lines(result.output);
  std::string line;
  // Only lines with '=' are kept. Each line is split at its first '=', so a value that contains
  // '=' stays whole. A repeated key keeps its last value.
  while (std::getline(lines, line)) {
    const std::string::size_type equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// The fixture builds four inputs: 0.5 s of stereo WAV, 0.25 s of mono mu-law AU at 8000 Hz, a
// tagged 128 kbit/s MP3 whose title holds UTF-8 and double quotes, and a VBR MP3.
class CliInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = FreshFolder("cli-info");
    ASSERT_EQ(
        RunCommand("sox -n -r 44100 -c 2 -b 16 " + folder + "/tone.wav synth 0.5 sine 440").status,
        0);
    ASSERT_EQ(
        RunCommand("sox -n -r 8000 -c 1 -e mu-law " + folder + "/voice.au synth 0.25 sine 300")
            .status,
        0);
    // A tagged constant-bit-rate MP3 with LAME's Info header and gapless
    // figures, and a variable-bit-rate one with a Xing header.
    ASSERT_EQ(
        RunCommand("lame --quiet -b 128 --tt \"Caf\xC3\xA9 \\\"Song\\\"\" --ta Artist --tl Album "
                   "--ty 2001 " +
                   folder + "/tone.wav " + folder + "/song.mp3")
            .status,
        0);
    // -V 2 asks lame for variable bit rate, which gives a "Xing" header instead of the "Info" one
    // of song.mp3.
    ASSERT_EQ(RunCommand("lame --quiet -V 2 " + folder + "/tone.wav " + folder + "/vbr.mp3").status,
              0);
  }
  std::string folder;
};

TEST_F(CliInfoTest, JsonHoldsEveryFieldAndParses) {
  const std::string json = folder + "/info.json";
  const std::string files[] = {folder + "/tone.wav", folder + "/voice.au", folder + "/song.mp3",
                               folder + "/vbr.mp3"};
  const CommandResult result =
      RunCommand(std::string(AUDIO_CLI_PATH) + " --info --json " + files[0] + " " + files[1] + " " +
                 files[2] + " " + files[3] + " > " + json);
  ASSERT_EQ(result.status, 0) << result.output;
  int status = -1;
  std::map<std::string, std::string> values = ParseJson(json, &status);
  ASSERT_EQ(status, 0) << "not valid JSON";
  // Values are written the way json.dumps writes them: strings in quotes, numbers bare. The frame
  // counts follow from the lengths: 0.5 s × 44100 = 22050, and 0.25 s × 8000 = 2000.
  const std::pair<const char*, std::string> expected[] = {
      {"0.path", "\"" + files[0] + "\""},
      {"0.format", "\"wav\""},
      {"0.description", "\"Microsoft Waveform file\""},
      {"0.sampleFormat", "\"PCM 16-bit\""},
      {"0.channels", "2"},
      {"0.channelMask", "3"},
      {"0.rate", "44100"},
      {"0.frames", "22050"},
      {"0.durationSeconds", "0.5"},
      {"0.tags.inputPath", "\"" + files[0] + "\""},
      {"1.format", "\"au\""},
      {"1.description", "\"Sun,NeXT,DEC Audio file\""},
      {"1.sampleFormat", "\"mu-Law\""},
      {"1.channels", "1"},
      {"1.channelMask", "4"},
      {"1.rate", "8000"},
      {"1.frames", "2000"},
      {"1.durationSeconds", "0.25"},
      {"2.format", "\"mp3\""},
      {"2.description", "\"MPEG Layer III Audio stream\""},
      {"2.sampleFormat", "\"MPEG-1 layer III\""},
      {"2.rate", "44100"},
      {"2.channels", "2"},
      {"2.frames", "22050"},
      {"2.mpeg.stream", "\"elementary\""},
      {"2.mpeg.version", "\"MPEG-1\""},
      {"2.mpeg.layer", "3"},
      {"2.mpeg.mode", "\"joint stereo\""},
      {"2.mpeg.bitRate", "128"},
      {"2.mpeg.xing.kind", "\"Info\""},
      {"2.mpeg.gapless.encoderDelay", "576"},
      {"2.tags.title", "\"Café \\\"Song\\\"\""},
      {"2.tags.artist", "\"Artist\""},
      {"2.tags.album", "\"Album\""},
      {"2.tags.year", "\"2001\""},
      {"3.mpeg.bitRate", "\"VBR\""},
      {"3.mpeg.xing.kind", "\"Xing\""},
      {"3.frames", "22050"},
  };
  for (const auto& [key, value] : expected) {
    // operator[] returns an empty string for a missing key, so a field that is absent fails with
    // an empty actual value.
    EXPECT_EQ(values[key], value) << key;
  }
  // The Info header counts the audio frames (not its own), and the gap fills
  // them beyond the audio.
  const long frames = std::stol(values["2.mpeg.xing.frames"]);
  EXPECT_EQ(std::stol(values["2.mpeg.audioFrames"]), frames);
  // Each MPEG-1 layer III frame holds 1152 samples. Delay, padding and the 22050 audio frames must
  // fill them exactly: with 21 frames that is 24192 samples, which leaves 24192 − 576 − 22050 =
  // 1566 for padding.
  EXPECT_EQ(std::stol(values["2.mpeg.gapless.encoderDelay"]) +
                std::stol(values["2.mpeg.gapless.padding"]) + 22050,
            frames * 1152);
  EXPECT_NEAR(std::stod(values["2.mpeg.averageBitRate"]), 128.0, 1.0);
  // For the VBR file only a bound is checked: MPEG-1 layer III bit rates lie between 32 and 320
  // kbit/s.
  const double average = std::stod(values["3.mpeg.averageBitRate"]);
  EXPECT_GT(average, 32.0);
  EXPECT_LT(average, 320.0);
}

// Text and JSON output both go on past a missing file to the next one. The missing file makes the
// exit status 1, and its failure appears as a JSON entry of its own.
TEST_F(CliInfoTest, SeveralFilesAndFailuresAsTextAndJson) {
  const CommandResult text =
      Cli("--info " + folder + "/tone.wav " + folder + "/missing.wav " + folder + "/song.mp3");
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(Has(text.output, InfoLine("path", folder + "/tone.wav"))) << text.output;
  EXPECT_TRUE(Has(text.output, InfoLine("path", folder + "/song.mp3"))) << text.output;
  EXPECT_TRUE(Has(text.output, InfoLine("bit rate", "128 kbit/s"))) << text.output;
  EXPECT_TRUE(Has(text.output, InfoLine("artist", "Artist"))) << text.output;
  EXPECT_TRUE(Has(text.output, "missing.wav: Couldn't open file (0x80040203): No such file"))
      << text.output;

  const std::string json = folder + "/failed.json";
  const CommandResult result = RunCommand(std::string(AUDIO_CLI_PATH) + " --info --json " + folder +
                                          "/missing.wav " + folder + "/voice.au > " + json);
  EXPECT_EQ(result.status, 1);
  int status = -1;
  std::map<std::string, std::string> values = ParseJson(json, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(values["0.error"], "\"Couldn't open file (0x80040203)\"");
  // The code is 0x80040203 written in decimal, the same number the error text shows in hex.
  EXPECT_EQ(values["0.code"], "2147746307");
  EXPECT_EQ(values["0.reason"], "\"No such file or directory\"");
  EXPECT_EQ(values["1.rate"], "8000");
}

TEST_F(CliInfoTest, JsonKeepsTheBytesOfAFileNameThatIsNotUtf8) {
  // Names as bytes: Latin-1 "é", a lone 0xFF, a cut-off sequence, and valid
  // UTF-8 with a quote and a backslash.
  const std::string names[] = {"caf\xE9.wav", "x\xFF\x80y.wav", "cut\xC3.wav",
                               "ok \xC3\xA9 \"q\" \\.wav"};
  const std::string json = folder + "/names.json";
  std::string list;
  for (const std::string& name : names) {
    // Each path is wrapped in single quotes for the shell, because the names hold non-UTF-8 bytes,
    // double quotes and a backslash.
    ASSERT_EQ(RunCommand("cp " + folder + "/tone.wav '" + folder + "/" + name + "'").status, 0);
    list += " '" + folder + "/" + name + "'";
  }
  ASSERT_EQ(RunCommand(std::string(AUDIO_CLI_PATH) + " --info --json" + list + " > " + json).status,
            0);
  // Python's reading of the escapes gives the bytes back.
  const CommandResult decoded = RunCommand(
      "python3 -c 'import json, sys\n"
      "for entry in json.load(open(sys.argv[1], encoding=\"utf-8\")):\n"
      "    for text in (entry[\"path\"], entry[\"tags\"][\"inputPath\"]):\n"
      "        sys.stdout.buffer.write(text.encode(\"utf-8\", \"surrogateescape\") + b\"|\")' " +
      json);
  ASSERT_EQ(decoded.status, 0) << decoded.output;
  std::string expected;
  // For each file, both "path" and "tags.inputPath" must give back the exact name, each one
  // followed by "|".
  for (const std::string& name : names)
    expected += folder + "/" + name + "|" + folder + "/" + name + "|";
  EXPECT_EQ(decoded.output, expected);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(json);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(Has(text, "caf\\udce9.wav")) << text;
  // Valid UTF-8 is kept as raw bytes. Only the quote and the backslash are escaped, as JSON
  // requires.
  EXPECT_TRUE(Has(text, "ok \xC3\xA9 \\\"q\\\" \\\\.wav")) << text;
}

TEST_F(CliInfoTest, TextLinesAreLabelsWithAColonAndValuesInOneColumn) {
  const CommandResult result =
      Cli("--info " + folder + "/tone.wav " + folder + "/song.mp3 " + folder + "/vbr.mp3");
  ASSERT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;  // between files
    ++count;
    const std::string::size_type colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    // The colon may sit at column 16 at most, the position "average bit rate" gives it. The value
    // starts at column 18, the width InfoLine pads to.
    EXPECT_LE(colon, 16u) << line;
    EXPECT_EQ(line.find_first_not_of(' ', colon + 1), 18u) << line;
  }
  // More than 30 checked lines across the three files make sure the loop above actually tested
  // something.
  EXPECT_GT(count, 30);
  EXPECT_TRUE(Has(result.output, "\naverage bit rate: ")) << result.output;
  EXPECT_TRUE(Has(result.output, InfoLine("title", "Caf\xC3\xA9 \"Song\""))) << result.output;
  EXPECT_TRUE(Has(result.output, InfoLine("input path", folder + "/tone.wav"))) << result.output;
}

TEST_F(CliInfoTest, TheTitleFromTheInputPathIsTheFileNameAlone) {
  // WAV and AU inputs have no title of their own; an MP3 without tags
  // neither. ffprobe reads the INAM chunk the WAV writer made of it.
  ASSERT_EQ(RunCommand("mkdir -p " + folder + "/some/dir && cp " + folder + "/tone.wav " + folder +
                       "/some/dir/song.wav && cp " + folder + "/voice.au '" + folder +
                       "/some/dir/back\\slash.v1.au'")
                .status,
            0);
  // realpath ends its output with a newline, which the second case cuts off.
  const std::string absolute = CommandOutput("realpath " + folder);
  const struct {
    std::string input;
    const char* title;
  } cases[] = {
      {folder + "/some/dir/song.wav", "song"},
      {absolute.substr(0, absolute.size() - 1) + "/some/dir/song.wav", "song"},
      {folder + "/some/../some/dir/song.wav", "song"},
      {"'" + folder + "/some/dir/back\\slash.v1.au'", "back\\slash.v1"},
  };
  for (const auto& c : cases) {
    // The plain conversion and the one through "--to pcm16" must both write the same title.
    for (const char* options : {"", "--to pcm16"}) {
      const std::string out = folder + "/titled.wav";
      const CommandResult result = Cli(std::string(options) + " " + c.input + " " + out);
      ASSERT_EQ(result.status, 0) << result.output;
      // ffprobe prints only the output's title tag, one line per file, with no field name.
      EXPECT_EQ(
          CommandOutput("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + out),
          std::string(c.title) + "\n")
          << c.input;
    }
  }
}

TEST_F(CliInfoTest, FormatsAreUtf8AndMarkTheDefaults) {
  const CommandResult result = Cli("--formats");
  EXPECT_EQ(result.status, 0);
  // The description must contain the two-byte UTF-8 sequence \xC2\xBD. The next check rules out
  // the lone byte \xBD, which is not valid UTF-8.
  EXPECT_TRUE(Has(result.output, "MPEG Layer I,II,II\xC2\xBD,III Audio stream")) << result.output;
  EXPECT_FALSE(Has(result.output, "II\xBD,")) << "a Latin-1 byte";
  // Each format row is padded to a fixed column and followed by read and write flags ("R" or "-",
  // then "W"). "default" marks the default writer.
  EXPECT_TRUE(Has(result.output, "MPEG Audio layer III - Average Bit Rate        -W  default\n"))
      << result.output;
  EXPECT_TRUE(Has(result.output, "MPEG Audio layer III - Constant Bit Rate       -W\n"))
      << result.output;
  EXPECT_TRUE(Has(result.output, "Microsoft Waveform file                        RW  default\n"))
      << result.output;
  // An indented "* " marks a format's default sample format or bit rate among its options; the
  // others are indented with spaces alone.
  EXPECT_TRUE(Has(result.output, "    * \"PCM 16-bit\"")) << result.output;
  EXPECT_TRUE(Has(result.output, "    * \"96 kbit/s\"")) << result.output;
  EXPECT_TRUE(Has(result.output, "      \"PCM 24-bit\"")) << result.output;
}

}  // namespace
}  // namespace audio::test
