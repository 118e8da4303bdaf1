// The ID3v2.3 and ID3v1.1 tags the MP3 and MP2 writers write: their bytes,
// the encodings chosen, the cuts, and our own readers reading them back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/mpeg/Id3v1Tag.h"
#include "formats/mpeg/Id3v2Tag.h"
#include "formats/mpeg/Id3v2Writer.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

using TagMap = std::map<int, std::string>;

// kTagCount texts, null where `tags` has none.
std::vector<const char*> Slots(const TagMap& tags) {
  // Pointers into the map's strings: callers take .data() within one full expression, which keeps
  // the temporary map and vector alive for the call.
  std::vector<const char*> slots(kTagCount, nullptr);
  for (const auto& [index, text] : tags) slots[index] = text.c_str();
  return slots;
}

// The body of the frame `id` of a version 2.3 tag; empty when it is missing.
Bytes FrameBody(const Bytes& tag, const std::string& id) {
  // Skips the 10-byte tag header; each frame has a 4-byte ID, a 4-byte big-endian size and 2 flag
  // bytes, and the walk stops when less than a frame header remains.
  size_t at = 10;
  while (at + 10 <= tag.size()) {
    const std::string name(tag.begin() + at, tag.begin() + at + 4);
    const size_t size = (size_t{tag[at + 4]} << 24) | (size_t{tag[at + 5]} << 16) |
                        (size_t{tag[at + 6]} << 8) | tag[at + 7];
    if (name == id) return Bytes(tag.begin() + at + 10, tag.begin() + at + 10 + size);
    at += 10 + size;
  }
  return {};
}

TagMap ReadBack(const Bytes& file) {
  ScratchFile scratch("id3-writer.bin", file);
  TagCollector collector;
  // The ID3v1 tag is read from the file's end, the ID3v2 tag from offset 0, both into one
  // collector.
  ReadId3v1Tag(scratch.handle(), static_cast<u32>(file.size()), collector);
  ReadId3v2Tag(scratch.handle(), 0, collector);
  TagMap tags;
  for (int i = 0; i < kTagCount; ++i) {
    // Only present tags are copied, so two maps compare equal only when they hold the same tags.
    if (collector.GetTag(i) != nullptr) tags[i] = collector.Tag(i);
  }
  return tags;
}

TEST(Id3WriterTest, TextFramesTakeTheNarrowestEncodingThatKeepsEveryCharacter) {
  const struct {
    const char* name;
    std::string text;
    Bytes body;  // of the TIT2 frame
  } cases[] = {
      {"ASCII", "Song", TextBody(0, Str("Song"))},
      // Latin-1 as the readers store 8-bit texts, and the same as UTF-8.
      {"Latin-1 bytes", "Caf\xE9", TextBody(0, Str("Caf\xE9"))},
      {"UTF-8 within Latin-1", "Caf\xC3\xA9", TextBody(0, Str("Caf\xE9"))},
      {"CJK", "\xE6\x9D\xB1\xE4\xBA\xAC", TextBody(1, Utf16(u"\u6771\u4EAC", false, true))},
      {"outside the basic plane", "a\xF0\x9F\x8E\xB5",
       TextBody(1, Utf16(u"a\U0001F3B5", false, true))},
      // An invalid UTF-8 sequence makes the whole text Latin-1.
      {"overlong form", "\xC0\xAF", TextBody(0, Bytes{0xC0, 0xAF})},
  };
  for (const auto& c : cases) {
    const Bytes tag = BuildId3v2Tag(Slots({{kTagTitle, c.text}}).data());
    ASSERT_GE(tag.size(), 10u) << c.name;
    // 'ID3', major version 3, revision 0, no flags.
    EXPECT_EQ(Bytes(tag.begin(), tag.begin() + 6), (Bytes{'I', 'D', '3', 3, 0, 0})) << c.name;
    EXPECT_EQ(FrameBody(tag, "TIT2"), c.body) << c.name;
  }
}

TEST(Id3WriterTest, FramesHoldTheTagsAsPlayersReadThem) {
  const Bytes tag = BuildId3v2Tag(Slots({{kTagYear, "2004-05-06"},
                                         {kTagGenre, "(17)Rock"},
                                         {kTagTrack, "3/12"},
                                         {kTagComment, "Nice"},
                                         {kTagInputPath, "/not/written.wav"}})
                                      .data());
  // The year keeps its first four characters and "(17)Rock" keeps only the name. With no title
  // written there is no TIT2 frame, so FrameBody finds nothing.
  EXPECT_EQ(FrameBody(tag, "TYER"), TextBody(0, Str("2004")));
  EXPECT_EQ(FrameBody(tag, "TCON"), TextBody(0, Str("Rock")));
  EXPECT_EQ(FrameBody(tag, "TRCK"), TextBody(0, Str("3/12")));
  // Encoding 0, language "eng", an empty description ended by one zero, then the text.
  EXPECT_EQ(FrameBody(tag, "COMM"), Join({Bytes{0}, Str("eng"), Bytes{0}, Str("Nice")}));
  EXPECT_EQ(FrameBody(tag, "TIT2"), Bytes{});
  // A UTF-16 comment has an empty UTF-16 description.
  const Bytes wide = BuildId3v2Tag(Slots({{kTagComment, "\xE6\x9D\xB1"}}).data());
  EXPECT_EQ(FrameBody(wide, "COMM"),
            Join({Bytes{1}, Str("eng"), Bytes{0xFF, 0xFE, 0, 0}, Utf16(u"\u6771", false, true)}));
  // No text tag, no tag at all.
  EXPECT_TRUE(BuildId3v2Tag(Slots({{kTagInputPath, "x.wav"}, {kTagPeak, "0.5"}}).data()).empty());
  TagBlocks blocks;
  ASSERT_TRUE(BuildId3Blocks(Slots({}).data(), &blocks));
  EXPECT_TRUE(blocks.head.empty());
  EXPECT_TRUE(blocks.tail.empty());
}

TEST(Id3WriterTest, LongTextsAreCutAtACharacter) {
  const std::string latin(100000, 'a');
  std::string cjk;
  for (int i = 0; i < 40000; ++i) cjk += "\xE6\x9D\xB1";
  std::string astral = "xy";
  for (int i = 0; i < 20000; ++i) astral += "\xF0\x9F\x8E\xB5";
  const struct {
    const char* name;
    std::string text;
    size_t bodyBytes;
  } cases[] = {
      {"Latin-1", latin, 1 + kMaxId3FrameTextBytes},
      {"UTF-16", cjk, 1 + kMaxId3FrameTextBytes},
      // "xy" and 8190 pairs of four bytes after the mark: the next pair
      // would pass the limit by two bytes and is left out whole.
      {"surrogate pairs", astral, 1 + 2 + 4 + 8190 * 4},
  };
  for (const auto& c : cases) {
    const Bytes tag = BuildId3v2Tag(Slots({{kTagTitle, c.text}}).data());
    const Bytes body = FrameBody(tag, "TIT2");
    EXPECT_EQ(body.size(), c.bodyBytes) << c.name;
    // The size field counts every frame.
    EXPECT_EQ(tag.size(), 10 + 10 + body.size()) << c.name;
    // The header's syncsafe size counts everything after the header.
    EXPECT_EQ(Bytes(tag.begin() + 6, tag.begin() + 10),
              Syncsafe(static_cast<std::uint32_t>(tag.size() - 10)))
        << c.name;
  }
}

TEST(Id3WriterTest, Id3v1FieldsAreLatin1CutToTheirSizes) {
  const std::string longTitle = "A title that is longer than thirty characters";
  const struct {
    const char* name;
    TagMap tags;
    Bytes expected;
  } cases[] = {
      {"version 1.1 with a track",
       {{kTagTitle, "Song"},
        {kTagArtist, "Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "1999-01-02"},
        {kTagComment, "Comment"},
        {kTagTrack, "7/12"},
        {kTagGenre, "(17)Rock"}},
       Id3v1("Song", "Band", "Record", "1999", "Comment", 7, 17)},
      {"version 1.0: no track, 30 comment bytes",
       {{kTagComment, std::string(40, 'c')}, {kTagGenre, "jazz"}},
       Id3v1("", "", "", "", std::string(30, 'c'), 0, 8)},
      {"a track beyond 255, an unknown genre",
       {{kTagTitle, longTitle}, {kTagTrack, "300"}, {kTagGenre, "Chiptune"}},
       Id3v1(longTitle.substr(0, 30), "", "", "", "", 0, 255)},
      {"UTF-8 text: Latin-1 kept, the rest '?'",
       {{kTagTitle, "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC"}, {kTagArtist, "M\xF6tley"}},
       Id3v1("Caf\xE9 ??", "M\xF6tley", "", "", "", 0, 255)},
      // The comment keeps 28 bytes when the track takes its place.
      {"comment cut for the track",
       {{kTagComment, std::string(40, 'c')}, {kTagTrack, "2"}},
       Id3v1("", "", "", "", std::string(28, 'c'), 2, 255)},
  };
  for (const auto& c : cases) {
    u8 tag[kId3v1TagBytes];
    // kId3v1TagBytes is the fixed ID3v1 block size, filled from the slots.
    BuildId3v1Tag(Slots(c.tags).data(), tag);
    EXPECT_EQ(Bytes(tag, tag + kId3v1TagBytes), c.expected) << c.name;
  }
}

TEST(Id3WriterTest, GenreNumbers) {
  const struct {
    const char* text;
    int number;
  } cases[] = {{"(17)", 17},    {"(17)Rock", 17}, {"Rock", 17},   {"rOCK", 17},
               {"(17)Pop", -1}, {"(999)", -1},    {"(17", -1},    {"Chiptune", -1},
               {"Other", 12},   {"", -1},         {"(147)", 147}, {"(148)", -1}};
  // A name must match its number ("(17)Pop" fails), names match in any case, and 147 is the last
  // number accepted.
  for (const auto& c : cases) EXPECT_EQ(ListGenreNumber(c.text), c.number) << c.text;
}

TEST(Id3WriterTest, OurReadersReadTheTagsBack) {
  const TagMap written = {{kTagTitle, "\xE6\x9D\xB1\xE4\xBA\xAC Song"},
                          {kTagSubject, "Sub"},
                          {kTagArtist, "Caf\xE9"},
                          {kTagComposer, "Comp"},
                          {kTagAlbum, "Record"},
                          {kTagYear, "2004"},
                          {kTagTrack, "3"},
                          {kTagGenre, "Jazz"},
                          {kTagCopyright, "(c) Someone"},
                          {kTagPublisher, "Label"},
                          {kTagComment, "Nice"}};
  TagBlocks blocks;
  ASSERT_TRUE(BuildId3Blocks(Slots(written).data(), &blocks));
  ASSERT_EQ(blocks.tail.size(), kId3v1TagBytes);
  // A file with the ID3v2 block at the front, two silent frames, then the ID3v1 tail.
  const Bytes file = Join({blocks.head, SilentFrames(2), blocks.tail});
  // Every tag written, CJK and Latin-1 text included, must read back with the same text.
  EXPECT_EQ(ReadBack(file), written);
}

}  // namespace
}  // namespace audio::test
