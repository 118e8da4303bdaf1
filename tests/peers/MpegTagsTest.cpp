// Tags of MP3 files, written by ffmpeg or composed here around lame's frames,
// as the reader finds them and as they reach the INFO chunk of a WAV output.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Audio.h"
#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "mpeg/MpegFixtures.h"
#include "peers/MpegPeerFixtures.h"

namespace audio::test {
namespace {

constexpr int kMp3Desc = 3;

struct TagCase {
  const char* name;
  std::string file;                         // made by the test body
  std::map<int, std::string> tags;          // expected reader tags
  std::map<std::string, std::string> info;  // expected INFO texts of the WAV output
};

class MpegTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = ScratchPath("tags-in.wav");
    plain_ = ScratchPath("tags-plain.mp3");
    ASSERT_EQ(RunCommand("sox -r 44100 -c 2 -n -b 16 " + wav_ + " synth 1 sine 440 gain -6").status,
              0);
    ASSERT_EQ(RunCommand("lame --quiet -b 128 " + wav_ + " " + plain_).status, 0);
  }

  std::string FfmpegTagged(const std::string& name, int version, bool withId3v1,
                           const std::string& title) {
    const std::string path = ScratchPath(name);
    const std::string command =
        "ffmpeg -v error -y -i " + wav_ + " -c:a libmp3lame -b:a 128k -id3v2_version " +
        std::to_string(version) + " -write_id3v1 " + (withId3v1 ? "1" : "0") +
        " -metadata title='" + title +
        "' -metadata artist='The Band' -metadata album='Record' -metadata date=2004"
        " -metadata comment='Nice comment' -metadata genre=Rock -metadata track=3/12 " +
        path;
    EXPECT_EQ(RunCommand(command).status, 0) << command;
    return path;
  }

  std::string wav_;
  std::string plain_;
};

struct ReaderView {
  ResultCode open = kUnknownError;
  u32 frames = 0;
  std::map<int, std::string> tags;
};

ReaderView OpenReader(const std::string& path) {
  ReaderView view;
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  std::unique_ptr<MpegFileReader> reader(static_cast<MpegFileReader*>(
      OpenMpegReader(file, path.c_str(), MpegReaderFormats()[kMp3Desc])));
  if (!reader) return view;
  view.open = reader->Open();
  view.frames = reader->frames;
  for (int i = 0; i < kTagCount; ++i) {
    if (i == kTagInputPath) continue;
    if (const char* text = reader->GetTag(i)) view.tags[i] = text;
  }
  return view;
}

TEST_F(MpegTagsTest, TagsReachTheReaderAndTheWavInfoChunk) {
  // Composed around lame's frames: ID3v2.3 in UTF-16 big-endian, a Lyrics3v2
  // block and ID3v1.1 with only a genre and a track beside the title.
  const Bytes frames = ReadWholeFile(plain_);
  const Bytes v23 =
      Id3Tag(3,
             Join({Id3Frame(3, "TIT2", TextBody(1, Utf16(u"Composed", true, true))),
                   Id3Frame(3, "TPE1", TextBody(2, Utf16(u"Wide Artist", true, false))),
                   Id3Frame(3, "TALB", TextBody(0, Str("Album"))),
                   Id3Frame(3, "TYER", TextBody(0, Str("1999"))),
                   Id3Frame(3, "COMM",
                            Join({Bytes{1}, Str("eng"), Utf16(u"", false, true), Bytes{0, 0},
                                  Utf16(u"Wide comment", false, true)})),
                   Id3Frame(3, "TCON", TextBody(0, Str("(17)"))),
                   Id3Frame(3, "TRCK", TextBody(0, Str("5/9")))}),
             0, 256);
  const std::string composed = ScratchPath("tags-composed.mp3");
  WriteWholeFile(composed, Join({v23, frames, Lyrics3v2("IND0000210LYR00005la la"),
                                 Id3v1("Composed", "", "", "", "", 5, 17)}));

  const TagCase cases[] = {
      // ID3v2's genre text wins over ID3v1's genre number.
      {"ffmpeg ID3v2.3 and ID3v1",
       FfmpegTagged("tags-ffmpeg23.mp3", 3, true, "Song Title"),
       {{kTagTitle, "Song Title"},
        {kTagArtist, "The Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "2004"},
        {kTagComment, "Nice comment"},
        {kTagGenre, "Rock"},
        {kTagTrack, "3"}},
       {{"IART", "The Band"},
        {"IPRD", "Record"},
        {"ICRD", "2004"},
        {"ICMT", "Nice comment"},
        {"IGNR", "Rock"},
        {"INAM", "Song Title"}}},
      // ffmpeg writes a Latin-1 letter outside ASCII in UTF-16 for version 3,
      // in UTF-8 for version 4. It writes the year of version 4 as TDRC and
      // every comment as a user text (TXXX) named "comment".
      {"ffmpeg ID3v2.3 in UTF-16",
       FfmpegTagged("tags-ffmpeg23-utf16.mp3", 3, false, "Caf\xC3\xA9"),
       {{kTagTitle, "Caf\xE9"},
        {kTagArtist, "The Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "2004"},
        {kTagComment, "Nice comment"},
        {kTagGenre, "Rock"},
        {kTagTrack, "3"}},
       {{"INAM", "Caf\xE9"}, {"IGNR", "Rock"}, {"ICRD", "2004"}, {"ICMT", "Nice comment"}}},
      {"ffmpeg ID3v2.4 in UTF-8",
       FfmpegTagged("tags-ffmpeg24.mp3", 4, false, "Caf\xC3\xA9"),
       {{kTagTitle, "Caf\xC3\xA9"},
        {kTagArtist, "The Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "2004"},
        {kTagComment, "Nice comment"},
        {kTagGenre, "Rock"},
        {kTagTrack, "3"}},
       {{"INAM", "Caf\xC3\xA9"},
        {"IART", "The Band"},
        {"IGNR", "Rock"},
        {"ICRD", "2004"},
        {"ICMT", "Nice comment"}}},
      {"composed ID3v2.3, Lyrics3v2 and ID3v1.1",
       composed,
       {{kTagTitle, "Composed"},
        {kTagArtist, "Wide Artist"},
        {kTagAlbum, "Album"},
        {kTagYear, "1999"},
        {kTagComment, "Wide comment"},
        {kTagGenre, "(17)Rock"},
        {kTagTrack, "5"}},
       {{"INAM", "Composed"},
        {"IART", "Wide Artist"},
        {"IPRD", "Album"},
        {"ICRD", "1999"},
        {"ICMT", "Wide comment"},
        {"IGNR", "(17)Rock"}}},
  };

  const ReaderView plain = OpenReader(plain_);
  ASSERT_EQ(plain.open, kOk);
  for (const TagCase& c : cases) {
    const ReaderView view = OpenReader(c.file);
    ASSERT_EQ(view.open, kOk) << c.name;
    for (const auto& [index, text] : c.tags) {
      EXPECT_EQ(view.tags.count(index) ? view.tags.at(index) : "<none>", text)
          << c.name << ", tag " << index;
    }
    // The blocks around the frames are not taken for audio.
    if (c.file == composed) {
      EXPECT_EQ(view.frames, plain.frames);
    }

    const std::string out =
        ScratchPath(std::string("tags-out-") + std::to_string(&c - cases) + ".wav");
    ASSERT_EQ(audioMP32PCM16(c.file.c_str(), out.c_str()), 0) << c.name;
    const WavContents wav = ReadWav(out);
    ASSERT_TRUE(wav.ok) << c.name;
    for (const auto& [id, text] : c.info) {
      EXPECT_EQ(wav.info.count(id) ? wav.info.at(id) : "<none>", text) << c.name << ", " << id;
    }
  }
}

// The year and the comment as version 2.4 taggers write them, and a comment
// frame in a language other than English, as the command-line tool shows them
// and as they reach the INFO chunk of its WAV output.
TEST_F(MpegTagsTest, YearsAndCommentsReachTheToolAndTheInfoChunk) {
  const auto ffmpeg24 = [this](const std::string& name, const std::string& date) {
    const std::string path = ScratchPath(name);
    const std::string command =
        "ffmpeg -v error -y -i " + wav_ +
        " -c:a libmp3lame -b:a 128k -id3v2_version 4 -metadata date=" + date +
        " -metadata comment='Made for the test' " + path;
    EXPECT_EQ(RunCommand(command).status, 0) << command;
    return path;
  };
  const std::string foreign = ScratchPath("tags-comm-fra.mp3");
  WriteWholeFile(foreign, Join({Id3Tag(3, Join({Id3Frame(3, "TYER", TextBody(0, Str("1987"))),
                                                Id3Frame(3, "COMM",
                                                         Join({Bytes{0}, Str("fra"), Bytes{0},
                                                               Str("Commentaire en fran\xE7"
                                                                   "ais")}))})),
                                ReadWholeFile(plain_)}));
  struct Case {
    const char* name;
    std::string file;
    std::string year;
    std::string comment;      // as the tag and the INFO chunk hold it (Latin-1)
    std::string commentText;  // as audioconv prints it (UTF-8)
  } cases[] = {
      {"ffmpeg ID3v2.4, a year", ffmpeg24("tags-v24-year.mp3", "2021"), "2021", "Made for the test",
       "Made for the test"},
      {"ffmpeg ID3v2.4, a full date", ffmpeg24("tags-v24-date.mp3", "2021-05-04"), "2021",
       "Made for the test", "Made for the test"},
      {"ID3v2.3 comment in French", foreign, "1987",
       "Commentaire en fran\xE7"
       "ais",
       "Commentaire en fran\xC3\xA7"
       "ais"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult infoRun = RunCommand(std::string(AUDIO_CLI_PATH) + " --info " + c.file);
    const std::string& info = infoRun.output;
    ASSERT_EQ(infoRun.status, 0) << info;
    EXPECT_NE(info.find("\nyear:             " + c.year + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\ncomment:          " + c.commentText + "\n"), std::string::npos) << info;

    const std::string out = ScratchPath("tags-year-comment.wav");
    const CommandResult run = RunCommand(std::string(AUDIO_CLI_PATH) + " " + c.file + " " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    const WavContents wav = ReadWav(out);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.info.count("ICRD") ? wav.info.at("ICRD") : "<none>", c.year);
    EXPECT_EQ(wav.info.count("ICMT") ? wav.info.at("ICMT") : "<none>", c.comment);
  }
}

}  // namespace
}  // namespace audio::test
