/*
 * Checks ReadId3v2Tag, which reads an ID3v2 tag at a start offset, fills a TagCollector and
 * returns the offset just past the tag. Also checks SkipId3v2InBuffer, which steps over a tag held
 * in memory. Each test builds tags with the fixture builders, appends silent audio so the file
 * runs past the tag, and reads through Scan. Cases cover versions 2.2 to 2.4, every text encoding,
 * which frame wins a slot, header and frame flags, and sizes that do not fit. A file with no
 * readable tag gives back the start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "formats/mpeg/Id3v2Tag.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

struct ScanResult {
  u32 end = 0;
  std::map<int, std::string> tags;  // the slots that were filled
};

// Reads file from start and copies each slot with a non-null GetTag, so comparing maps also shows
// that no other slot was filled.
ScanResult Scan(const Bytes& file, u32 start = 0) {
  ScratchFile scratch("id3v2.bin", file);
  TagCollector collector;
  ScanResult result;
  result.end = ReadId3v2Tag(scratch.handle(), start, collector);
  for (int i = 0; i < kTagCount; ++i) {
    if (collector.GetTag(i) != nullptr) result.tags[i] = collector.Tag(i);
  }
  return result;
}

Bytes Latin1Frame(int version, const std::string& id, const std::string& text) {
  return Id3Frame(version, id, TextBody(0, Str(text)));
}

// Comment body: encoding byte, three-byte language, then description and text exactly as given.
// Callers add the description's terminator themselves, either as zero8 or zero16 for an empty
// description, or at the front of text after a named one.
Bytes CommentBody(std::uint8_t encoding, const Bytes& description, const Bytes& text) {
  return Join({Bytes{encoding}, Str("eng"), description, text});
}

// Audio after the tag, so that the file is longer than the tag.
const Bytes kAudio = SilentFrames(2);

// Text rules shown by these cases: Latin-1 and UTF-8 bytes are stored unchanged. UTF-16 in either
// byte order becomes one byte per character when every character fits, as "Caf\xE9"; otherwise it
// becomes UTF-8, with a lone surrogate written as EF BF BD. UTF-16 text stops at a zero unit, and
// track "3/12" keeps only "3".
TEST(Id3v2TagTest, TextFramesOfEveryVersionAndEncoding) {
  // One zero byte ends a single-byte or UTF-8 string; two zero bytes end a UTF-16 one.
  const Bytes zero8 = {0};
  const Bytes zero16 = {0, 0};
  struct Case {
    const char* name;
    Bytes tag;
    std::map<int, std::string> expected;
  };
  // For the comment slot, a COMM with an empty description beats all others. Failing that, the
  // first COMM with a description wins, skipping bookkeeping descriptions such as iTunNORM or
  // MusicMatch_Mood. Failing that, a TXXX named comment, in either case, is used. A frame with no
  // text yields to the next candidate. For the year, a TDRC with leading digits beats any TYER,
  // which is otherwise kept whole.
  const Case cases[] = {
      {"v2.3 Latin-1",
       Id3Tag(3, Join({Latin1Frame(3, "TIT2", "Song"), Latin1Frame(3, "TPE1", "Band"),
                       Latin1Frame(3, "TALB", "Record"), Latin1Frame(3, "TYER", "1999"),
                       Id3Frame(3, "COMM", CommentBody(0, zero8, Str("Nice one"))),
                       Latin1Frame(3, "TCON", "(17)"), Latin1Frame(3, "TRCK", "3/12"),
                       Latin1Frame(3, "TCOM", "Writer"), Latin1Frame(3, "TCOP", "2001 Someone"),
                       Latin1Frame(3, "TIT3", "Sub"), Latin1Frame(3, "TPUB", "Label")})),
       {{kTagTitle, "Song"},
        {kTagArtist, "Band"},
        {kTagAlbum, "Record"},
        {kTagYear, "1999"},
        {kTagComment, "Nice one"},
        {kTagGenre, "(17)Rock"},
        {kTagTrack, "3"},
        {kTagComposer, "Writer"},
        {kTagCopyright, "2001 Someone"},
        {kTagSubject, "Sub"},
        {kTagPublisher, "Label"}}},
      {"v2.4 UTF-8 is kept as bytes",
       Id3Tag(4, Join({Id3Frame(4, "TIT2", TextBody(3, Str("Caf\xC3\xA9"))),
                       Id3Frame(4, "COMM",
                                CommentBody(3, zero8,
                                            Str("\xC3\xBC"
                                                "ber")))})),
       {{kTagTitle, "Caf\xC3\xA9"},
        {kTagComment,
         "\xC3\xBC"
         "ber"}}},
      {"v2.4 UTF-16 little-endian with byte-order marks",
       Id3Tag(4, Join({Id3Frame(4, "TIT2", TextBody(1, Utf16(u"Caf\u00E9", false, true))),
                       Id3Frame(4, "TPE1", TextBody(1, Utf16(u"Band", false, true))),
                       Id3Frame(4, "COMM",
                                CommentBody(1, Join({Utf16(u"", false, true), zero16}),
                                            Utf16(u"Wide words", false, true)))})),
       {{kTagTitle, "Caf\xE9"}, {kTagArtist, "Band"}, {kTagComment, "Wide words"}}},
      {"v2.3 UTF-16 big-endian byte-order mark",
       Id3Tag(3,
              Join({Id3Frame(3, "TALB", TextBody(1, Join({Utf16(u"Album", true, true), zero16}))),
                    Id3Frame(3, "TRCK", TextBody(1, Utf16(u"7/9", true, true)))})),
       {{kTagAlbum, "Album"}, {kTagTrack, "7"}}},
      {"v2.4 UTF-16 big-endian without byte-order mark",
       Id3Tag(4, Join({Id3Frame(4, "TIT2", TextBody(2, Utf16(u"Plain", true, false))),
                       Id3Frame(4, "COMM", CommentBody(2, zero16, Utf16(u"Note", true, false)))})),
       {{kTagTitle, "Plain"}, {kTagComment, "Note"}}},
      {"UTF-16 with a byte-order mark missing keeps its first character",
       Id3Tag(3, Id3Frame(3, "TIT2", TextBody(1, Utf16(u"Tune", false, false)))),
       {{kTagTitle, "Tune"}}},
      {"UTF-16 that does not fit a byte per character becomes UTF-8",
       Id3Tag(3,
              Join({Id3Frame(3, "TIT2", TextBody(1, Utf16(u"A\u263AB", false, true))),
                    Id3Frame(3, "TPE1", TextBody(2, Utf16(u"Caf\u00E9 \u82B1\u706B", true, false))),
                    Id3Frame(3, "TALB", TextBody(1, Utf16(u"\U0001F3B5 x", true, true))),
                    Id3Frame(3, "TCOM", TextBody(1, Utf16(u"\xD800z\u00E9", false, true)))})),
       {{kTagTitle,
         "A\xE2\x98\xBA"
         "B"},
        {kTagArtist, "Caf\xC3\xA9 \xE8\x8A\xB1\xE7\x81\xAB"},
        {kTagAlbum, "\xF0\x9F\x8E\xB5 x"},
        {kTagComposer, "\xEF\xBF\xBDz\xC3\xA9"}}},
      {"UTF-16 ends at a zero unit",
       Id3Tag(3, Id3Frame(3, "TIT2",
                          TextBody(1, Join({Utf16(u"\u82B1", false, true), zero16,
                                            Utf16(u"\u706B", false, false)})))),
       {{kTagTitle, "\xE8\x8A\xB1"}}},
      {"v2.2 three-character identifiers",
       Id3Tag(2, Join({Latin1Frame(2, "TT2", "Old"), Latin1Frame(2, "TP1", "Artist"),
                       Latin1Frame(2, "TAL", "LP"), Latin1Frame(2, "TYE", "1980"),
                       Latin1Frame(2, "TRK", "4"), Latin1Frame(2, "TCO", "(0)"),
                       Id3Frame(2, "COM", CommentBody(0, zero8, Str("Said")))})),
       {{kTagTitle, "Old"},
        {kTagArtist, "Artist"},
        {kTagAlbum, "LP"},
        {kTagYear, "1980"},
        {kTagTrack, "4"},
        {kTagGenre, "(0)Blues"},
        {kTagComment, "Said"}}},
      {"a comment with a description stores its text, never the description",
       Id3Tag(3, Id3Frame(3, "COMM", CommentBody(0, Str("About"), Join({zero8, Str("Text")})))),
       {{kTagComment, "Text"}}},
      {"a comment without a description outranks described ones before or after it",
       Id3Tag(3,
              Join({Id3Frame(3, "COMM", CommentBody(0, Str("Comment"), Join({zero8, Str("URL")}))),
                    Id3Frame(3, "COMM",
                             CommentBody(1, Join({Utf16(u"", false, true), zero16}),
                                         Utf16(u"Real", false, true))),
                    Id3Frame(3, "COMM", CommentBody(0, Str("Other"), Join({zero8, Str("No")}))),
                    Id3Frame(3, "COMM", CommentBody(0, zero8, Str("Second")))})),
       {{kTagComment, "Real"}}},
      {"player bookkeeping is no comment",
       Id3Tag(
           3,
           Join(
               {Id3Frame(3, "COMM",
                         CommentBody(0, Str("iTunNORM"), Join({zero8, Str(" 000011B5 00000000")}))),
                Id3Frame(3, "COMM",
                         CommentBody(0, Str("iTunSMPB"), Join({zero8, Str(" 00000000 00000210")}))),
                Id3Frame(3, "COMM", CommentBody(0, Str("iTunPGAP"), Join({zero8, Str("0")}))),
                Id3Frame(3, "COMM",
                         CommentBody(0, Str("iTunes_CDDB_IDs"), Join({zero8, Str("10+E5228F5D")}))),
                Id3Frame(3, "COMM",
                         CommentBody(0, Str("MusicMatch_Mood"), Join({zero8, Str("Calm")})))})),
       {}},
      {"the first described comment wins over a later one and a user text",
       Id3Tag(4,
              Join({Id3Frame(4, "TXXX", TextBody(3, Str(std::string("comment\0User", 12)))),
                    Id3Frame(4, "COMM", CommentBody(3, Str("iTunNORM"), Join({zero8, Str("1")}))),
                    Id3Frame(4, "COMM",
                             CommentBody(3, Str("Comment"), Join({zero8, Str("http://x.org/")}))),
                    Id3Frame(4, "COMM", CommentBody(3, Str("Later"), Join({zero8, Str("No")})))})),
       {{kTagComment, "http://x.org/"}}},
      {"v2.4 timestamp gives the year, a user text named comment the comment",
       Id3Tag(4, Join({Latin1Frame(4, "TDRC", "2021-05-04T10:30"),
                       Id3Frame(4, "TXXX", TextBody(3, Str(std::string("comment\0Said", 12))))})),
       {{kTagYear, "2021"}, {kTagComment, "Said"}}},
      {"v2.4 UTF-16 user text named Comment",
       Id3Tag(4, Id3Frame(4, "TXXX",
                          TextBody(1, Join({Utf16(u"Comment", false, true), zero16,
                                            Utf16(u"Wide", false, true)})))),
       {{kTagComment, "Wide"}}},
      {"a timestamp outranks a year frame before or after it",
       Id3Tag(4, Join({Latin1Frame(4, "TYER", "1999"), Latin1Frame(4, "TDRC", "2021"),
                       Latin1Frame(4, "TYER", "1998")})),
       {{kTagYear, "2021"}}},
      {"a year frame alone is stored whole",
       Id3Tag(3, Latin1Frame(3, "TYER", "1999 or so")),
       {{kTagYear, "1999 or so"}}},
      {"a timestamp without leading digits gives no year",
       Id3Tag(4, Join({Latin1Frame(4, "TYER", "1999"), Latin1Frame(4, "TDRC", "-05")})),
       {{kTagYear, "1999"}}},
      {"a short timestamp gives its digits",
       Id3Tag(4, Latin1Frame(4, "TDRC", "87")),
       {{kTagYear, "87"}}},
      {"a comment frame outranks a user text before or after it",
       Id3Tag(3, Join({Id3Frame(3, "TXXX", TextBody(0, Str(std::string("comment\0First", 13)))),
                       Id3Frame(3, "COMM", Join({Bytes{0}, Str("deu"), zero8, Str("Kommentar")})),
                       Id3Frame(3, "TXXX", TextBody(0, Str(std::string("comment\0Last", 12))))})),
       {{kTagComment, "Kommentar"}}},
      {"other user texts and an empty comment text are not the comment",
       Id3Tag(3, Join({Id3Frame(3, "TXXX", TextBody(0, Str(std::string("comments\0No", 11)))),
                       Id3Frame(3, "TXXX", TextBody(0, Str(std::string("commen\0No", 9)))),
                       Id3Frame(3, "TXXX", TextBody(0, Str(std::string("comment\0", 8))))})),
       {}},
      {"a comment frame that gives no text leaves a user text its place",
       Id3Tag(3, Join({Id3Frame(3, "COMM", Join({Bytes{0}, Str("fra"), zero8})),
                       Id3Frame(3, "TXXX", TextBody(0, Str(std::string("comment\0Kept", 12))))})),
       {{kTagComment, "Kept"}}},
      {"v2.2 user text",
       Id3Tag(2, Id3Frame(2, "TXX", TextBody(0, Str(std::string("comment\0Old", 11))))),
       {{kTagComment, "Old"}}},
      {"genre texts", Id3Tag(3, Join({Latin1Frame(3, "TCON", "Rock")})), {{kTagGenre, "Rock"}}},
      {"genre number with its name after it",
       Id3Tag(3, Latin1Frame(3, "TCON", "(17)Rock")),
       {{kTagGenre, "(17)Rock"}}},
      {"genre number with a refinement gives the refinement",
       Id3Tag(3, Latin1Frame(3, "TCON", "(4)Eurodisco")),
       {{kTagGenre, "Eurodisco"}}},
      {"the first of several genre numbers",
       Id3Tag(3, Latin1Frame(3, "TCON", "(26)(17)")),
       {{kTagGenre, "(26)Ambient"}}},
      {"several genre numbers and the first one's name",
       Id3Tag(3, Latin1Frame(3, "TCON", "(26)(17)Ambient")),
       {{kTagGenre, "(26)Ambient"}}},
      {"remix and cover references",
       Id3Tag(3, Latin1Frame(3, "TCON", "(RX)(CR)")),
       {{kTagGenre, "Remix"}}},
      {"a doubled parenthesis starts a text",
       Id3Tag(3, Latin1Frame(3, "TCON", "((Text)")),
       {{kTagGenre, "(Text)"}}},
      {"a bare version 2.4 genre number",
       Id3Tag(4, Latin1Frame(4, "TCON", "13")),
       {{kTagGenre, "(13)Pop"}}},
      {"a bare number outside the list is a text",
       Id3Tag(4, Latin1Frame(4, "TCON", "1984")),
       {{kTagGenre, "1984"}}},
      {"UTF-16 genre reference",
       Id3Tag(3, Id3Frame(3, "TCON", TextBody(1, Utf16(u"(26)Ambient", false, true)))),
       {{kTagGenre, "(26)Ambient"}}},
      {"genre number with blanks after it",
       Id3Tag(3, Latin1Frame(3, "TCON", "(32)  ")),
       {{kTagGenre, "(32)Classical"}}},
      {"genre number outside the list",
       Id3Tag(3, Latin1Frame(3, "TCON", "(255)")),
       {{kTagGenre, "(12)Other"}}},
      {"genre number too long for any integer",
       Id3Tag(3, Latin1Frame(3, "TCON", "(99999999999999999999)")),
       {{kTagGenre, "(12)Other"}}},
      {"unknown, compressed and encrypted frames are skipped",
       Id3Tag(3, Join({Latin1Frame(3, "TXXX", "nothing"),
                       Id3Frame(3, "TALB", TextBody(0, Join({Be32(100), Str("zip")})), 0x80),
                       Id3Frame(3, "TPE1", TextBody(0, Str("secret")), 0x40),
                       Latin1Frame(3, "TIT2", "Kept")})),
       {{kTagTitle, "Kept"}}},
      {"v2.4 compressed frames are skipped, a data length is stepped over",
       Id3Tag(4, Join({Id3Frame(4, "TALB", TextBody(0, Str("zip")), 0x08),
                       Id3Frame(4, "TIT2", Join({Syncsafe(5), TextBody(0, Str("Data"))}), 0x01)})),
       {{kTagTitle, "Data"}}},
      {"empty and encoding-only frames store nothing",
       Id3Tag(3, Join({Id3Frame(3, "TIT2", Bytes{}), Id3Frame(3, "TPE1", Bytes{0}),
                       Id3Frame(3, "COMM", Bytes{0, 'e', 'n'}), Latin1Frame(3, "TALB", "A")})),
       {{kTagAlbum, "A"}}},
      {"an unknown encoding is skipped",
       Id3Tag(3, Join({Id3Frame(3, "TIT2", TextBody(7, Str("x"))), Latin1Frame(3, "TALB", "B")})),
       {{kTagAlbum, "B"}}},
      {"padding ends the walk",
       Id3Tag(3, Latin1Frame(3, "TIT2", "Before"), 0, 64),
       {{kTagTitle, "Before"}}},
  };
  // Genre rules above: "(n)" gives "(n)" plus the list name, unless a different text follows it,
  // which is then stored alone. Only the first reference counts, and "(RX)" gives "Remix". "(("
  // starts plain text, and blanks after a reference are ignored. A bare number in the list is read
  // as a reference, while a bare number outside it stays text. "(255)" and over-long numbers give
  // "(12)Other".
  for (const Case& c : cases) {
    // Skipped frames store nothing: v2.3 flags 0x80 and 0x40, v2.4 flag 0x08, unknown encodings
    // and bodies holding only an encoding byte. With v2.4 flag 0x01, four syncsafe data-length
    // bytes come first and are stepped over.
    const ScanResult result = Scan(Join({c.tag, kAudio}));
    // End equals the whole tag size, padding included, even when frames were skipped or the walk
    // stopped at padding.
    EXPECT_EQ(result.end, c.tag.size()) << c.name;
    EXPECT_EQ(result.tags, c.expected) << c.name;
  }
}

// An RGAD frame is a big-endian 32-bit float peak followed by two 16-bit gain fields, stored as
// track and album gain. Values print with six decimals, and each gain is followed by " dB".
TEST(Id3v2TagTest, ReplayGainFrame) {
  auto rgad = [](float peak, std::uint32_t radio, std::uint32_t audiophile) {
    std::uint32_t bits;
    std::memcpy(&bits, &peak, sizeof bits);
    return Id3Tag(3, Id3Frame(3, "RGAD", Join({Be32(bits), Be16(radio), Be16(audiophile)})));
  };
  struct Case {
    Bytes tag;
    std::map<int, std::string> expected;
  };
  // From the top bit, each gain field packs a 3-bit name, a 3-bit originator, a sign bit and 9
  // bits of tenths of a decibel. For example, 0x2C3E splits into 001, 011, 0 and 62, giving +6.2
  // dB.
  const Case cases[] = {
      // Name 1, originator 3, positive, 62 tenths.
      {rgad(0.5f, 0x2C3E, 0), {{kTagPeak, "0.500000"}, {kTagTrackGain, "6.200000 dB"}}},
      // Name 2, originator 1, negative, 15 tenths; the peak's sign is dropped.
      {rgad(-0.25f, 0, 0x4600 | 0x200 | 15),
       {{kTagPeak, "0.250000"}, {kTagAlbumGain, "-1.500000 dB"}}},
      // A peak of exactly 1, an unset originator and swapped name codes.
      {rgad(1.0f, 0x2000 | 62, 0x2C3E), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(Join({c.tag, kAudio})).tags, c.expected);
}

// The size in the header is syncsafe, seven bits per byte, and the returned end is the offset just
// past the tag.
TEST(Id3v2TagTest, WhereTheAudioBegins) {
  const Bytes title = Latin1Frame(3, "TIT2", "T");
  // 00 00 02 01 is 2*128 + 1 = 257, so the end is 10 + 257 = 267.
  Bytes sized = Id3Tag(3, Bytes(257, 0));  // size bytes 00 00 02 01
  Bytes highSizeByte = Id3Tag(3, title);
  highSizeByte[9] = 0x80;
  Bytes pastEnd = Id3Tag(3, title);
  pastEnd[8] = 0x7F;
  Bytes badVersion = Id3Tag(3, title);
  badVersion[3] = 0xFF;
  // Flag 0x10 adds a 10-byte footer, so the end is 10 for the header, plus 12 for the frame (10
  // header bytes, the encoding byte and "F"), plus 10 for the footer.
  const Bytes footer = Id3Tag(4, Latin1Frame(4, "TIT2", "F"), 0x10);

  struct Case {
    const char* name;
    Bytes file;
    u32 start;
    u32 end;
    std::string title;
  };
  // A version 5 tag is stepped over by its size without reading frames. A start past the file is
  // returned as it is.
  const Case cases[] = {
      {"size 00 00 02 01", Join({sized, kAudio}), 0, 267, ""},
      {"size byte of 0x80", Join({highSizeByte, kAudio}), 0, 0, ""},
      {"tag past the end of the file", Join({pastEnd, kAudio}), 0, 0, ""},
      {"version byte 0xFF", Join({badVersion, kAudio}), 0, 0, ""},
      {"footer", Join({footer, kAudio}), 0, 10 + 12 + 10, "F"},
      {"tag at an offset", Join({kAudio, Id3Tag(3, title), kAudio}), 2 * 417, 2 * 417 + 10 + 12,
       "T"},
      {"future version: skipped, not parsed", Join({Id3Tag(5, title), kAudio}), 0, 22, ""},
      {"no tag", kAudio, 0, 0, ""},
      {"only a tag", Id3Tag(3, title), 0, 22, "T"},
      {"shorter than a header", Str("ID3\3\0"), 0, 0, ""},
      {"start beyond the file", Id3Tag(3, title), 1000, 1000, ""},
  };
  for (const Case& c : cases) {
    const ScanResult result = Scan(c.file, c.start);
    EXPECT_EQ(result.end, c.end) << c.name;
    const auto it = result.tags.find(kTagTitle);
    EXPECT_EQ(it != result.tags.end() ? it->second : "", c.title) << c.name;
  }
}

// With a footer, frames may only fill the tag minus its last 10 bytes. A frame reaching into the
// footer is dropped, while earlier frames and the full end remain.
TEST(Id3v2TagTest, FooterEndsTheFrameWalkTenBytesEarlier) {
  // The second frame claims 5 bytes of the footer.
  const Bytes first = Latin1Frame(4, "TIT2", "Title");
  Bytes second = Latin1Frame(4, "TPE1", "Artist");
  Bytes tag = Id3Tag(4, Join({first, second}), 0x10);
  // Grow the second frame's size by 5 and the tag by nothing: the frame now
  // ends inside the footer.
  const size_t secondSize = 10 + first.size() + 4 + 3;
  // This index is the last of the second frame's four size bytes: 10 tag-header bytes, then the
  // first frame, then four identifier bytes and three more size bytes.
  tag[secondSize] = static_cast<std::uint8_t>(tag[secondSize] + 5);
  const ScanResult result = Scan(Join({tag, kAudio}));
  EXPECT_EQ(result.end, tag.size());
  EXPECT_EQ(result.tags, (std::map<int, std::string>{{kTagTitle, "Title"}}));
}

// Version 2.3 gives the extended-header size without its four size bytes, then two flag bytes and
// a padding size. Version 2.4 gives a syncsafe size that includes itself, then a flag-byte count
// and the flags. A size below its own fields, or past the tag, stops frame reading, but end still
// equals the tag size in each case.
TEST(Id3v2TagTest, ExtendedHeaders) {
  const Bytes frames = Join({Latin1Frame(3, "TIT2", "Ext"), Bytes(20, 0)});
  // Version 3: size without itself (6), flags, padding size.
  const Bytes v3 = Id3Tag(3, Join({Be32(6), Bytes{0, 0}, Be32(20), frames}), 0x40);
  // Padding that claims more than the tag: no frame walk, the tag is still
  // stepped over.
  const Bytes v3HugePadding =
      Id3Tag(3, Join({Be32(6), Bytes{0, 0}, Be32(0xFFFFFFF0), frames}), 0x40);
  const Bytes v3ShortSize = Id3Tag(3, Join({Be32(2), Bytes{0, 0}, Be32(0), frames}), 0x40);
  // Version 4: syncsafe size including itself.
  const Bytes v4Frames = Latin1Frame(4, "TIT2", "Ext4");
  // Syncsafe 6 covers the four size bytes, the count byte 1 and one flag byte.
  const Bytes v4 = Id3Tag(4, Join({Syncsafe(6), Bytes{1, 0}, v4Frames}), 0x40);
  const Bytes v4ShortSize = Id3Tag(4, Join({Syncsafe(3), Bytes{1, 0}, v4Frames}), 0x40);
  const Bytes v4PastTag = Id3Tag(4, Join({Syncsafe(0x0FFFFFFF), Bytes{1, 0}, v4Frames}), 0x40);
  struct Case {
    const char* name;
    Bytes tag;
    std::string title;
  };
  const Case cases[] = {
      {"v2.3", v3, "Ext"},
      {"v2.3 padding past the tag", v3HugePadding, ""},
      {"v2.3 size below its fields", v3ShortSize, ""},
      {"v2.4", v4, "Ext4"},
      {"v2.4 size below its fields", v4ShortSize, ""},
      {"v2.4 size past the tag", v4PastTag, ""},
  };
  for (const Case& c : cases) {
    const ScanResult result = Scan(Join({c.tag, kAudio}));
    EXPECT_EQ(result.end, c.tag.size()) << c.name;
    const auto it = result.tags.find(kTagTitle);
    EXPECT_EQ(it != result.tags.end() ? it->second : "", c.title) << c.name;
  }
}

TEST(Id3v2TagTest, FrameSizesThatLieStopTheWalk) {
  const Bytes good = Latin1Frame(3, "TIT2", "Good");
  struct Case {
    const char* name;
    Bytes badFrame;
  };
  // Three ways to overrun: a size of 0xFFFFFFFF, a size one byte past the tag's end, and a frame
  // header cut to six bytes by the tag's end.
  const Case cases[] = {
      {"v2.3 size 0xFFFFFFFF", Join({Str("TPE1"), Be32(0xFFFFFFFF), Bytes{0, 0}, Str("\0x")})},
      {"size one past the tag", Join({Str("TPE1"), Be32(3), Bytes{0, 0}, Str("\0x")})},
      {"header cut by the tag end", Join({Str("TPE1"), Be16(0)})},
  };
  for (const Case& c : cases) {
    const Bytes tag = Id3Tag(3, Join({good, c.badFrame}));
    const ScanResult result = Scan(Join({tag, kAudio}));
    EXPECT_EQ(result.end, tag.size()) << c.name;
    EXPECT_EQ(result.tags, (std::map<int, std::string>{{kTagTitle, "Good"}})) << c.name;
  }
}

// Read as syncsafe, the size bytes 00 00 01 2C give 1*128 + 44 = 172, which ends inside the 300
// data bytes. The title is still read when it comes after the frame, before it, or after zero
// bytes that could pass for padding.
TEST(Id3v2TagTest, MalformedFrameCostsOnlyItself) {
  // A version 2.4 frame of 300 bytes whose size was written plain, as iTunes
  // did: read as syncsafe it would end inside its own data.
  const Bytes picture(300, 0x61);
  const Bytes plainSized = Join({Str("APIC"), Be32(300), Bytes{0, 0}, picture});
  const Bytes syncsafeSized = Id3Frame(4, "APIC", picture);
  const Bytes title = Latin1Frame(4, "TIT2", "After");
  // Padding and the end of the frames also count as a place a frame may end.
  struct Case {
    const char* name;
    Bytes tag;
    std::map<int, std::string> expected;
  };
  // The last case stacks an unknown encoding, an identifier of control bytes and a comment body
  // that ends right after its language code. None of these stops the title after them from being
  // read.
  const Case cases[] = {
      {"plain size, a frame after it",
       Id3Tag(4, Join({plainSized, title})),
       {{kTagTitle, "After"}}},
      {"plain size, a frame before it and padding after it",
       Id3Tag(4, Join({title, plainSized}), 0, 32),
       {{kTagTitle, "After"}}},
      {"plain size over zero bytes, which only look like padding",
       Id3Tag(4, Join({Str("APIC"), Be32(300), Bytes{0, 0}, Bytes(300, 0), title})),
       {{kTagTitle, "After"}}},
      {"syncsafe size of the same frame",
       Id3Tag(4, Join({syncsafeSized, title})),
       {{kTagTitle, "After"}}},
      {"an unknown encoding, a garbage identifier and a cut comment",
       Id3Tag(3, Join({Id3Frame(3, "TALB", TextBody(9, Str("x"))),
                       Join({Str("\x01\x02\x03\x04"), Be32(3), Bytes{0, 0}, Str("abc")}),
                       Id3Frame(3, "COMM", Bytes{0, 'e', 'n', 'g'}),
                       Latin1Frame(3, "TIT2", "After")})),
       {{kTagTitle, "After"}}},
  };
  for (const Case& c : cases) {
    const ScanResult result = Scan(Join({c.tag, kAudio}));
    EXPECT_EQ(result.end, c.tag.size()) << c.name;
    EXPECT_EQ(result.tags, c.expected) << c.name;
  }
}

// Flag 0x02 has the reader drop each 00 that follows FF. Flag 0x03 also adds a data length, here
// syncsafe 14: the comment's 16 stored bytes minus the two dropped zeros.
TEST(Id3v2TagTest, UnsynchronisedVersion4Frames) {
  // FF FE and FF 00 are stored as FF 00 FE and FF 00 00; the data length
  // counts the bytes they carry.
  const Bytes comment = {1, 'e',  'n',  'g',  0xFF, 0x00, 0xFE, 0,
                         0, 0xFF, 0x00, 0xFE, 'O',  0,    'K',  0};
  // After the zeros are dropped this reads FF FE, 'C' 0, FF 00, 'x' 0. That is little-endian
  // UTF-16 for C, U+00FF and x, each of which fits one byte.
  const Bytes copyright = {1, 0xFF, 0x00, 0xFE, 'C', 0, 0xFF, 0x00, 0x00, 'x', 0};
  const Bytes frames = Join({Id3Frame(4, "COMM", Join({Syncsafe(14), comment}), 0x03),
                             Id3Frame(4, "TCOP", copyright, 0x02)});
  const ScanResult frameFlags = Scan(Join({Id3Tag(4, frames), kAudio}));
  EXPECT_EQ(frameFlags.tags, (std::map<int, std::string>{{kTagComment, "OK"},
                                                         {kTagCopyright,
                                                          "C\xFF"
                                                          "x"}}));
  // The tag's flag marks every frame.
  const Bytes unflagged = Id3Frame(4, "TCOP", copyright);
  const ScanResult tagFlag = Scan(Join({Id3Tag(4, unflagged, 0x80), kAudio}));
  EXPECT_EQ(tagFlag.tags, (std::map<int, std::string>{{kTagCopyright,
                                                       "C\xFF"
                                                       "x"}}));
  // Without either, the bytes stay as they are.
  const ScanResult plain = Scan(Join({Id3Tag(4, unflagged), kAudio}));
  EXPECT_EQ(plain.tags.count(kTagCopyright), 1u);
  EXPECT_NE(plain.tags.at(kTagCopyright),
            "C\xFF"
            "x");
}

// Only part of a large frame is read, yet the whole tag is stepped over. The title kept is longer
// than 1000 bytes and shorter than the 3 MB text.
TEST(Id3v2TagTest, LargeFramesAreReadOnlyInPart) {
  // A 3 MB comment: the text kept is its beginning.
  Bytes text(3u << 20, 'x');
  const Bytes tag = Id3Tag(3, Id3Frame(3, "TIT2", TextBody(0, text)));
  const ScanResult result = Scan(Join({tag, kAudio}));
  EXPECT_EQ(result.end, tag.size());
  ASSERT_EQ(result.tags.count(kTagTitle), 1u);
  EXPECT_GT(result.tags.at(kTagTitle).size(), 1000u);
  EXPECT_LT(result.tags.at(kTagTitle).size(), text.size());
}

// Returns a pointer past the tag only when limit exceeds the whole tag. It returns the buffer
// itself when no tag starts there or limit is below a header, and null when a tag starts but does
// not fit.
TEST(Id3v2TagTest, SkipInBuffer) {
  std::uint8_t head[64] = {};
  // Size 0x14 = 20 gives 10 + 20 = 30 bytes, so a limit of 30 already yields null.
  std::memcpy(head, "ID3\3\0\0\0\0\0\x14", 10);  // 20 bytes of frames
  std::uint8_t footer[64] = {};
  // Flag 0x10 adds the footer: 10 + 20 + 10 = 40.
  std::memcpy(footer, "ID3\4\0\x10\0\0\0\x14", 10);
  std::uint8_t plain[64] = {0xFF, 0xFB, 0x90, 0x00};
  struct Case {
    const std::uint8_t* bytes;
    u32 limit;
    const std::uint8_t* expected;
  };
  const Case cases[] = {
      {head, 64, head + 30},     {head, 31, head + 30}, {head, 30, nullptr}, {head, 9, head},
      {footer, 64, footer + 40}, {footer, 40, nullptr}, {plain, 64, plain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkipId3v2InBuffer(c.bytes, c.limit), c.expected) << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace audio::test
