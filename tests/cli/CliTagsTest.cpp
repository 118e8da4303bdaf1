// The input's tags reach MP3, MP2 and WAV outputs of audioconv: ffprobe,
// mutagen and our own reader read them back, the MP3's Xing/LAME frame and
// gapless length are those of the output without tags, and --no-tags writes
// none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

const std::string kCjkTitle = "\xE6\x9D\xB1\xE4\xBA\xAC Song";  // "東京 Song"

// The tags as ffprobe shows them, one "key=value" line each, in a fixed order.
std::string Probed(const std::string& path) {
  return CommandOutput(
      "ffprobe -v error -show_entries format_tags=title,artist,album,date,track,genre,comment "
      "-of default=nw=1:nk=0 " +
      path + " | sed 's/^TAG://' | LC_ALL=C sort");
}

// The ID3v2 frames as mutagen reads them, and the tag's version.
std::string Mutagen(const std::string& path) {
  return CommandOutput(
      "/usr/bin/python3 -c \"import sys\n"
      "from mutagen.id3 import ID3\n"
      "t = ID3(sys.argv[1])\n"
      "print('version', '.'.join(map(str, t.version)))\n"
      "for k in ('TIT2', 'TPE1', 'TALB', 'TDRC', 'TRCK', 'TCON', 'COMM::eng'):\n"
      "    print(k, t[k] if k in t else '-')\n"
      "\" " +
      path + " 2>&1");
}

// Gapless length as the peers find it: ffprobe's duration, the bytes ffmpeg
// decodes, mutagen's length.
std::string Lengths(const std::string& path) {
  return CommandOutput("ffprobe -v error -show_entries stream=duration -of csv=p=0 " + path) +
         CommandOutput("ffmpeg -v error -i " + path + " -f s16le - | wc -c") +
         CommandOutput(
             "/usr/bin/python3 -c \"import sys\nfrom mutagen.mp3 import MP3\n"
             "print(MP3(sys.argv[1]).info.length)\" " +
             path);
}

// The bytes between the ID3v2 tag and the ID3v1 tag.
std::vector<std::uint8_t> Stream(const std::vector<std::uint8_t>& file) {
  size_t start = 0;
  size_t end = file.size();
  if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
    start =
        10 + ((size_t{file[6]} << 21) | (size_t{file[7]} << 14) | (size_t{file[8]} << 7) | file[9]);
  }
  if (end >= 128 + start && file[end - 128] == 'T' && file[end - 127] == 'A' &&
      file[end - 126] == 'G') {
    end -= 128;
  }
  return {file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(end)};
}

class CliTagsTest : public ToneInFreshFolder {
 protected:
  CliTagsTest() : ToneInFreshFolder("cli-tags") {}

  // An MP3 that ffmpeg tagged with ID3v2.3, a CJK title among the tags.
  std::string TaggedMp3() {
    const std::string path = folder + "/tagged.mp3";
    const std::string command =
        "ffmpeg -v error -y -i " + input +
        " -c:a libmp3lame -b:a 128k -id3v2_version 3 -write_id3v1 0 -metadata title='" + kCjkTitle +
        "' -metadata artist='The Band' -metadata album='Record' -metadata date=2004"
        " -metadata comment='Nice comment' -metadata genre=Jazz -metadata track=3 " +
        path;
    EXPECT_EQ(RunCommand(command).status, 0) << command;
    return path;
  }
};

const std::string kProbedTags =
    "album=Record\nartist=The Band\ncomment=Nice comment\ndate=2004\n"
    "genre=Jazz\ntitle=" +
    kCjkTitle + "\ntrack=3\n";
const std::string kMutagenTags = "version 2.3.0\nTIT2 " + kCjkTitle +
                                 "\nTPE1 The Band\nTALB Record\nTDRC 2004\nTRCK 3\nTCON Jazz\n"
                                 "COMM::eng Nice comment\n";

TEST_F(CliTagsTest, Mp3AndMp2OutputsCarryTheInputsTags) {
  const std::string mp3 = TaggedMp3();
  // A WAV with the tags in its INFO list, the track as ITRK.
  const std::string wav = folder + "/tagged.wav";
  ASSERT_EQ(Cli(mp3 + " " + wav).status, 0);
  EXPECT_EQ(Probed(wav), kProbedTags);
  EXPECT_EQ(CommandOutput("grep -c ITRK " + wav), "1\n");

  const struct {
    const char* name;
    std::string input;
    std::string output;
    std::string options;
  } cases[] = {
      {"MP3 to MP3, variable bit rate", mp3, folder + "/vbr.mp3", "--format \"quality level 2\""},
      {"MP3 to MP3, constant bit rate", mp3, folder + "/cbr.mp3", "--kbps 96"},
      {"WAV (INFO) to MP3", wav, folder + "/fromwav.mp3", ""},
      {"MP3 to MP2", mp3, folder + "/out.mp2", ""},
  };
  for (const auto& c : cases) {
    const CommandResult result = Cli(c.options + " " + c.input + " " + c.output);
    ASSERT_EQ(result.status, 0) << c.name << "\n" << result.output;
    EXPECT_EQ(Probed(c.output), kProbedTags) << c.name;
    EXPECT_EQ(Mutagen(c.output), kMutagenTags) << c.name;
    // Our own reader.
    const std::string info = Cli("--info " + c.output).output;
    for (const auto& line :
         {InfoLine("title", kCjkTitle), InfoLine("artist", "The Band"), InfoLine("album", "Record"),
          InfoLine("year", "2004"), InfoLine("track", "3"), InfoLine("genre", "Jazz"),
          InfoLine("comment", "Nice comment")}) {
      EXPECT_TRUE(Has(info, line)) << c.name << ": " << line << info;
    }
    // ID3v1.1 at the end: Latin-1 with '?' for what it cannot hold.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(c.output);
    ASSERT_GT(bytes.size(), 128u);
    const std::string v1(bytes.end() - 128, bytes.end());
    EXPECT_EQ(v1.substr(0, 3 + 8), std::string("TAG?? Song\0", 11)) << c.name;
    EXPECT_EQ(v1[126], 3) << c.name;
    EXPECT_EQ(static_cast<unsigned char>(v1[127]), 8u) << c.name;  // Jazz
  }
}

TEST_F(CliTagsTest, TheXingFrameAndTheGaplessLengthStayWithATag) {
  const std::string mp3 = TaggedMp3();
  for (const std::string format : {"\"quality level 2\"", "\"128 kbit/s\""}) {
    const std::string tagged = folder + "/tagged-out.mp3";
    const std::string plain = folder + "/plain-out.mp3";
    ASSERT_EQ(Cli("--format " + format + " " + mp3 + " " + tagged).status, 0);
    ASSERT_EQ(Cli("--no-tags --format " + format + " " + mp3 + " " + plain).status, 0);
    const std::vector<std::uint8_t> taggedBytes = ReadWholeFile(tagged);
    const std::vector<std::uint8_t> plainBytes = ReadWholeFile(plain);
    ASSERT_GT(taggedBytes.size(), plainBytes.size() + 128) << format;
    // The stream after the tag is the untagged file, its rewritten first frame
    // included.
    EXPECT_EQ(Stream(taggedBytes), plainBytes) << format;
    const std::string lengths = Lengths(plain);
    EXPECT_EQ(Lengths(tagged), lengths) << format;
    // 0.5 s at 44100 Hz, stereo, 16-bit: the encoder's delay and padding
    // were taken off, which needs the LAME frame.
    EXPECT_TRUE(Has(lengths, "\n88200\n")) << format << "\n" << lengths;
    // mpg123 reads the frame too.
    EXPECT_EQ(CommandOutput("mpg123 -q -s " + tagged + " | wc -c"), "88200\n") << format;
    const std::string info = Cli("--info " + tagged).output;
    EXPECT_TRUE(Has(info, "xing:")) << info;
  }
}

TEST_F(CliTagsTest, NoTagsLeavesEveryTagOut) {
  const std::string mp3 = TaggedMp3();
  for (const std::string name : {"a.mp3", "a.mp2", "a.wav"}) {
    const std::string output = folder + "/" + name;
    ASSERT_EQ(Cli("--no-tags " + mp3 + " " + output).status, 0) << name;
    EXPECT_EQ(Probed(output), "") << name;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(output);
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 3), "ID3") << name;
    EXPECT_NE(std::string(bytes.end() - 128, bytes.end() - 125), "TAG") << name;
    // Not even the title taken from the input's name: the reader's title is
    // the output's own name.
    const std::string info = Cli("--info " + output).output;
    EXPECT_TRUE(Has(info, InfoLine("title", "a"))) << name << "\n" << info;
    EXPECT_FALSE(Has(info, "artist:")) << name << "\n" << info;
  }
  // An input without tags still gives its name as the title.
  ASSERT_EQ(Cli(input + " " + folder + "/plain.mp3").status, 0);
  EXPECT_EQ(Probed(folder + "/plain.mp3"), "title=in\n");
  EXPECT_EQ(Cli("--no-tags --to mp3 " + input + " " + folder + "/x.mp3").status, 2);
}

TEST_F(CliTagsTest, AStreamCarriesTheTagsToo) {
  const std::string mp3 = TaggedMp3();
  const std::string streamed = folder + "/streamed.mp3";
  ASSERT_EQ(
      RunCommand(std::string(AUDIO_CLI_PATH) + " --ext mp3 " + mp3 + " - > " + streamed).status, 0);
  EXPECT_EQ(Probed(streamed), kProbedTags);
}

}  // namespace
}  // namespace audio::test
