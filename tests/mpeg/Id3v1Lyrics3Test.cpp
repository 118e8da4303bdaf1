/*
 * Table-driven checks of three readers for data at the end of an MPEG file: the 128-byte ID3v1
 * tag, the start of a Lyrics3 block, and genre-number formatting. Each case builds its bytes with
 * fixtures, writes them to a scratch file and passes the handle with an end offset. The ID3v1
 * reader fills a TagCollector and returns where its tag starts. FindLyrics3Start only returns an
 * offset. When nothing is recognised, both return the end they were given.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "formats/mpeg/Genres.h"
#include "formats/mpeg/Id3v1Tag.h"
#include "formats/mpeg/Lyrics3.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

// Keeps only the slots whose GetTag is non-null. A map comparison therefore also proves that no
// other slot was set, and an empty expected map means nothing was stored.
std::map<int, std::string> FilledTags(TagCollector& collector) {
  std::map<int, std::string> tags;
  for (int i = 0; i < kTagCount; ++i) {
    if (collector.GetTag(i) != nullptr) tags[i] = collector.Tag(i);
  }
  return tags;
}

const Bytes kAudio = SilentFrames(1);

TEST(Id3v1TagTest, Fields) {
  Bytes commentOnly = Id3v1("", "", "", "", "Only a comment", 0, 17);
  Bytes trackMark = Id3v1("T", "", "", "", "", 0, 0);
  // Lays out the version 1.1 track form by hand: a zero at byte 125 and the track number at byte
  // 126, which the reader reports as "7".
  trackMark[125] = 0;
  trackMark[126] = 7;
  struct Case {
    const char* name;
    Bytes tag;
    std::map<int, std::string> expected;
  };
  // Rules these cases pin down: an empty title stores nothing but the comment, genre 255 becomes
  // "(12)Other", and blanks around a field are trimmed.
  const Case cases[] = {
      {"version 1.1",
       Id3v1("Song", "Band", "Record", "1999", "Comment", 7, 17),
       {{kTagTitle, "Song"},
        {kTagArtist, "Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "1999"},
        {kTagComment, "Comment"},
        {kTagTrack, "7"},
        {kTagGenre, "(17)Rock"}}},
      {"version 1.0: a full comment and no track",
       Id3v1("Thirty characters of a title!!", "A", "B", "2000", "Thirty characters of comment!!",
             0, 8),
       {{kTagTitle, "Thirty characters of a title!!"},
        {kTagArtist, "A"},
        {kTagAlbum, "B"},
        {kTagYear, "2000"},
        {kTagComment, "Thirty characters of comment!!"},
        {kTagGenre, "(8)Jazz"}}},
      {"an empty title stores no genre", commentOnly, {{kTagComment, "Only a comment"}}},
      {"a genre outside the list",
       Id3v1("x", "", "", "", "", 0, 255),
       {{kTagTitle, "x"}, {kTagGenre, "(12)Other"}}},
      {"byte 125 zero and byte 126 set",
       trackMark,
       {{kTagTitle, "T"}, {kTagTrack, "7"}, {kTagGenre, "(0)Blues"}}},
      {"blank-padded fields",
       Id3v1("Pad   ", "  Lead", "", "", "", 0, 1),
       {{kTagTitle, "Pad"}, {kTagArtist, "Lead"}, {kTagGenre, "(1)Classic Rock"}}},
  };
  for (const Case& c : cases) {
    const Bytes file = Join({kAudio, c.tag});
    ScratchFile scratch("id3v1.bin", file);
    TagCollector collector;
    // The result is the offset where the tag begins, so the audio ends 128 bytes before the file's
    // end.
    EXPECT_EQ(ReadId3v1Tag(scratch.handle(), static_cast<u32>(file.size()), collector),
              file.size() - 128)
        << c.name;
    EXPECT_EQ(FilledTags(collector), c.expected) << c.name;
  }
}

TEST(Id3v1TagTest, NoTag) {
  Bytes notTag = Id3v1("Song", "", "", "", "", 0, 1);
  // Spoils the first byte of the TAG signature so the last 128 bytes fail the check.
  notTag[0] = 'X';
  const Bytes tagOnly = Id3v1("Song", "", "", "", "", 0, 1);
  struct Case {
    const char* name;
    Bytes file;
    u32 end;
  };
  // Each case must return end unchanged. A file of exactly 128 bytes is not taken as a tag, and
  // neither are the 128 bytes before an end that lies inside the audio.
  const Case cases[] = {
      {"no TAG", Join({kAudio, notTag}), static_cast<u32>(kAudio.size() + 128)},
      {"exactly 128 bytes", tagOnly, 128},
      {"end inside the file, not after a tag", Join({kAudio, tagOnly}), 300},
      {"end beyond the file", tagOnly, 5000},
  };
  for (const Case& c : cases) {
    ScratchFile scratch("id3v1.bin", c.file);
    TagCollector collector;
    EXPECT_EQ(ReadId3v1Tag(scratch.handle(), c.end, collector), c.end) << c.name;
    EXPECT_TRUE(FilledTags(collector).empty()) << c.name;
  }
}

TEST(Lyrics3Test, BlockStart) {
  // The six bytes that start 15 from the block's end hold its size in digits. The copies below
  // replace them with a signed value, a size reaching before the file, and a size that does not
  // point at LYRICSBEGIN; each of these must leave end unchanged.
  const Bytes v2 = Lyrics3v2("IND0000210EAL00005Title" + std::string(66, 'x'));
  Bytes v2Negative = v2;
  std::copy_n("-00010", 6, v2Negative.end() - 15);
  Bytes v2Huge = v2;
  std::copy_n("999999", 6, v2Huge.end() - 15);
  Bytes v2Misplaced = v2;
  std::copy_n("000099", 6, v2Misplaced.end() - 15);
  const Bytes v1 = Str("LYRICSBEGIN[00:01]la la laLYRICSEND");
  const Bytes longAudio = Bytes(6000, 0x55);
  struct Case {
    const char* name;
    Bytes file;
    u32 end;
    u32 expected;
  };
  const u32 audio = static_cast<u32>(kAudio.size());
  const u32 v2Size = static_cast<u32>(v2.size());
  const u32 v1Size = static_cast<u32>(v1.size());
  // The end passed excludes a following ID3v1 tag. A version 1 block is found both in a short file
  // and after 6000 bytes of audio.
  const Case cases[] = {
      {"version 2 of 115 bytes", Join({kAudio, v2}), audio + v2Size, audio},
      {"version 2 before an ID3v1 tag", Join({kAudio, v2, Id3v1("t", "", "", "", "", 0, 0)}),
       audio + v2Size, audio},
      {"version 2 size with a sign", Join({kAudio, v2Negative}), audio + v2Size, audio + v2Size},
      {"version 2 size reaching before the file", Join({Bytes(20, 0), v2Huge}), 20 + v2Size,
       20 + v2Size},
      {"version 2 size not at LYRICSBEGIN", Join({kAudio, v2Misplaced}), audio + v2Size,
       audio + v2Size},
      {"version 1 in a short file", Join({kAudio, v1}), audio + v1Size, audio},
      {"version 1 after long audio", Join({longAudio, v1}), 6000 + v1Size, 6000},
      {"no block", kAudio, audio, audio},
      {"unknown version", Join({kAudio, Str("LYRICSBEGINxLYRICS300")}), audio + 21, audio + 21},
      {"end below 21", Str("LYRICSBEGLYRICSEND"), 18, 18},
  };
  for (const Case& c : cases) {
    ScratchFile scratch("lyrics3.bin", c.file);
    EXPECT_EQ(FindLyrics3Start(scratch.handle(), c.end), c.expected) << c.name;
  }
}

// FormatGenre returns whether the number is in the list. For 148, 255 and -1 it writes the Other
// entry, with "(12)" only when the number is asked for.
TEST(GenresTest, Texts) {
  struct Case {
    int number;
    bool withNumber;
    const char* text;
    bool known;
  };
  const Case cases[] = {
      {17, true, "(17)Rock", true},
      {0, false, "Blues", true},
      {9, true, "(9)Metal", true},
      {62, true, "(62)Pop / Funk", true},
      {79, false, "Hard Rock", true},
      {123, false, "A capella", true},
      {140, true, "(140)Contemporary Christian", true},
      {147, true, "(147)Synth Pop", true},
      {148, true, "(12)Other", false},
      {255, true, "(12)Other", false},
      {-1, false, "Other", false},
  };
  for (const Case& c : cases) {
    char out[kGenreTextSize];
    EXPECT_EQ(FormatGenre(out, c.number, c.withNumber), c.known) << c.number;
    EXPECT_STREQ(out, c.text) << c.number;
  }
  for (int i = 0; i < kGenreCount; ++i) EXPECT_NE(GenreName(i), nullptr) << i;
  EXPECT_EQ(GenreName(kGenreCount), nullptr);
}

}  // namespace
}  // namespace audio::test
