#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

constexpr int kMp3Desc = 3;     // "mp3" in MpegReaderFormats()
constexpr int kSystemDesc = 4;  // "mpeg"

struct ReadResult {
  ResultCode open = kUnknownError;
  ResultCode run = kUnknownError;
  u32 frames = 0;
  u32 channels = 0;
  u32 rate = 0;
  u32 blockFrames = 0;
  std::string type;
  u32 gap = 0;
  std::vector<std::vector<float>> samples;
  u32 largestBlock = 0;
  std::string tags[kTagCount];
  std::string refusal;
  u64 announced = 0;
  u32 averageBitRate = 0;

  size_t length() const { return samples.empty() ? 0 : samples[0].size(); }
};

// Opens `file` with the reader of descriptor `descIndex` and, when that
// succeeds, runs it twice into a recording sink (the second run must repeat
// the first).
ReadResult ReadMpeg(const Bytes& file, int descIndex = kMp3Desc,
                    const std::string& name = "reader-input.mp3") {
  ReadResult result;
  ScratchFile scratch(name, file);
  const FileFormatDesc* desc = MpegReaderFormats()[descIndex];
  std::unique_ptr<MpegFileReader> reader(
      static_cast<MpegFileReader*>(OpenMpegReader(scratch.Release(), name.c_str(), desc)));
  EXPECT_NE(reader, nullptr);
  if (!reader) return result;
  // Open reads the tags, also of a file it then refuses.
  result.open = reader->Open();
  for (int i = 0; i < kTagCount; ++i) {
    if (const char* tag = reader->GetTag(i)) result.tags[i] = tag;
  }
  if (Failed(result.open)) {
    result.refusal = reader->refusal();
    return result;
  }
  const StreamFormat format = reader->GetFormat();
  result.frames = format.frames;
  result.channels = format.channels;
  result.rate = format.rate;
  result.blockFrames = format.blockFrames;
  result.type = reader->sampleFormat;
  result.gap = reader->gapSamples();
  result.announced = reader->announcedFrames();
  result.averageBitRate = reader->CodedBitRate();

  for (int pass = 0; pass < 2; ++pass) {
    RecordingSink sink(static_cast<int>(result.channels));
    Connect(reader.get(), &sink);
    const ResultCode run = sink.Run();
    Disconnect(&sink);
    if (pass == 0) {
      result.run = run;
      result.samples = sink.samples;
      result.largestBlock = sink.largestBlock;
    } else {
      EXPECT_EQ(run, result.run);
      EXPECT_EQ(sink.samples, result.samples) << "a second run differs";
    }
  }
  return result;
}

Bytes VectorBytes(const std::string& name) {
  return ReadWholeFile(DataPath("vectors/" + name));
}

TEST(MpegFileReaderTest, SilentFramesFormatAndLength) {
  const ReadResult r = ReadMpeg(SilentFrames(10));
  ASSERT_EQ(r.open, kOk);
  EXPECT_EQ(r.frames, 10 * kFrameSamples);
  EXPECT_EQ(r.channels, 2u);
  EXPECT_EQ(r.rate, 44100u);
  EXPECT_EQ(r.blockFrames, kFrameSamples);
  EXPECT_EQ(r.type, "MPEG-1 layer III");
  EXPECT_EQ(r.gap, 0u);
  EXPECT_EQ(r.run, kOk);
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_EQ(r.length(), 10 * kFrameSamples);
  EXPECT_LE(r.largestBlock, kFrameSamples);
  for (const auto& channel : r.samples) {
    for (float s : channel) ASSERT_EQ(s, 0.0f);
  }
}

TEST(MpegFileReaderTest, MonoFirstFrameInAStereoStream) {
  const ReadResult r = ReadMpeg(Join({SilentFrame(true), SilentFrames(3)}));
  ASSERT_EQ(r.open, kOk);
  EXPECT_EQ(r.channels, 2u);
  EXPECT_EQ(r.length(), 4 * kFrameSamples);
  ASSERT_EQ(r.samples.size(), 2u);
  // The mono frame reaches both channels.
  EXPECT_EQ(r.samples[1], r.samples[0]);
}

TEST(MpegFileReaderTest, TagsOfEveryKindAroundTheFrames) {
  const Bytes zero8 = {0};
  const Bytes zero16 = {0, 0};
  const Bytes v23 = Id3Tag(3,
                           Join({Id3Frame(3, "TIT2", TextBody(0, Str("Title 2.3"))),
                                 Id3Frame(3, "TPE1", TextBody(1, Utf16(u"Artist", false, true))),
                                 Id3Frame(3, "COMM",
                                          Join({Bytes{1}, Str("eng"), Utf16(u"", false, true),
                                                zero16, Utf16(u"Wide comment", false, true)})),
                                 Id3Frame(3, "TCON", TextBody(0, Str("(17)"))),
                                 Id3Frame(3, "TRCK", TextBody(0, Str("5/10")))}),
                           0, 100);
  const Bytes v24 = Id3Tag(
      4, Join({Id3Frame(4, "TIT2", TextBody(3, Str("T\xC3\xADtulo"))),
               Id3Frame(4, "TALB", TextBody(2, Utf16(u"Album", true, false))),
               Id3Frame(4, "COMM", Join({Bytes{3}, Str("eng"), zero8, Str("UTF-8 comment")}))}));
  const Bytes v1 = Id3v1("V1 title", "V1 artist", "V1 album", "2004", "V1 comment", 9, 17);
  const Bytes longV2 = Id3Tag(
      3, Join({Id3Frame(3, "TIT2",
                        TextBody(0, Str("A very long title that exceeds thirty characters"))),
               Id3Frame(3, "TPE1", TextBody(1, Utf16(u"\u82B1\u706B", false, true))),
               Id3Frame(3, "TALB", TextBody(0, Str("   "))),
               Id3Frame(3, "TCON", TextBody(0, Str("(26)Ambient")))}));
  const Bytes longV1 = Id3v1("A very long title that exceeds thirty characters", "Artist v1",
                             "Album v1", "", "", 0, 17);
  const Bytes lyrics = Lyrics3v2("IND0000210LYR00011la la la la");

  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::pair<int, std::string>> expected;
  };
  const Case cases[] = {
      {"ID3v2.3 with UTF-16",
       Join({v23, SilentFrames(4)}),
       {{kTagTitle, "Title 2.3"},
        {kTagArtist, "Artist"},
        {kTagComment, "Wide comment"},
        {kTagGenre, "(17)Rock"},
        {kTagTrack, "5"}}},
      {"ID3v2.4 with UTF-8 and UTF-16 without byte-order mark",
       Join({v24, SilentFrames(4)}),
       {{kTagTitle, "T\xC3\xADtulo"}, {kTagAlbum, "Album"}, {kTagComment, "UTF-8 comment"}}},
      {"ID3v1.1 and Lyrics3v2 at the end",
       Join({SilentFrames(4), lyrics, v1}),
       {{kTagTitle, "V1 title"},
        {kTagArtist, "V1 artist"},
        {kTagAlbum, "V1 album"},
        {kTagYear, "2004"},
        {kTagComment, "V1 comment"},
        {kTagGenre, "(17)Rock"},
        {kTagTrack, "9"}}},
      {"all of them: ID3v2 wins, ID3v1 fills the slots it leaves empty",
       Join({v23, SilentFrames(4), lyrics, v1}),
       {{kTagTitle, "Title 2.3"},
        {kTagArtist, "Artist"},
        {kTagAlbum, "V1 album"},
        {kTagYear, "2004"},
        {kTagComment, "Wide comment"},
        {kTagGenre, "(17)Rock"},
        {kTagTrack, "5"}}},
      {"ID3v2 texts longer than ID3v1's fields, and blank ones, as lame writes both",
       Join({longV2, SilentFrames(4), longV1}),
       {{kTagTitle, "A very long title that exceeds thirty characters"},
        {kTagArtist, "\xE8\x8A\xB1\xE7\x81\xAB"},
        {kTagAlbum, "Album v1"},
        {kTagGenre, "(26)Ambient"}}},
      {"no tags: the title is the file name", SilentFrames(4), {{kTagTitle, "reader-input"}}},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadMpeg(c.file);
    ASSERT_EQ(r.open, kOk) << c.name;
    // The tag blocks are not decoded as audio.
    EXPECT_EQ(r.frames, 4 * kFrameSamples) << c.name;
    EXPECT_EQ(r.length(), 4 * kFrameSamples) << c.name;
    EXPECT_EQ(r.tags[kTagInputPath], "reader-input.mp3") << c.name;
    for (const auto& [index, text] : c.expected) EXPECT_EQ(r.tags[index], text) << c.name;
  }
}

TEST(MpegFileReaderTest, InfoFrameGapOnSilence) {
  struct Case {
    const char* name;
    Bytes file;
    ResultCode open;
    u32 frames;
  };
  const Case cases[] = {
      // The Info frame itself is not audio: 10 frames remain.
      {"delay 576, padding 1000", Join({InfoFrame(576, 1000, false, "Info", 10), SilentFrames(10)}),
       kOk, 10 * kFrameSamples - 1576},
      {"Xing, mono", Join({InfoFrame(576, 1000, true, "Xing", 3), SilentFrames(3, true)}), kOk,
       3 * kFrameSamples - 1576},
      {"no gap announced", Join({InfoFrame(0, 0, false, "Info", 2), SilentFrames(2)}), kOk,
       2 * kFrameSamples},
      {"more frames than announced",
       Join({InfoFrame(576, 1000, false, "Info", 5), SilentFrames(10)}), kOk,
       10 * kFrameSamples - 1576},
      {"gap of 1776 over 1152 samples",
       Join({InfoFrame(576, 1200, false, "Info", 1), SilentFrames(1)}), kInvalidFile, 0},
      {"gap equal to the samples", Join({InfoFrame(576, 576, false, "Info", 1), SilentFrames(1)}),
       kInvalidFile, 0},
      {"only the Info frame", InfoFrame(576, 1000), kNoAudioData, 0},
      // Cut short of the frames the header announces, the stream ends in
      // audio: only the start is dropped, the encoder delay and the
      // decoder's (or the padding, when that is shorter).
      {"10 of 100 frames", Join({InfoFrame(576, 1000), SilentFrames(10)}), kOk,
       10 * kFrameSamples - 576 - 529},
      {"2 of 195 frames", Join({InfoFrame(576, 1000, false, "Info", 195), SilentFrames(2)}), kOk,
       2 * kFrameSamples - 576 - 529},
      {"1 of 100 frames, padding 1200", Join({InfoFrame(576, 1200), SilentFrames(1)}), kOk,
       kFrameSamples - 576 - 529},
      {"2 of 100 frames, padding below the decoder delay",
       Join({InfoFrame(576, 100), SilentFrames(2)}), kOk, 2 * kFrameSamples - 576 - 100},
      {"1 of 100 frames, nothing after the start", Join({InfoFrame(1000, 1000), SilentFrames(1)}),
       kInvalidFile, 0},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadMpeg(c.file);
    EXPECT_EQ(r.open, c.open) << c.name;
    if (c.open != kOk) continue;
    EXPECT_EQ(r.frames, c.frames) << c.name;
    EXPECT_EQ(r.run, kOk) << c.name;
    EXPECT_EQ(r.length(), c.frames) << c.name;
  }
}

TEST(MpegFileReaderTest, AStreamCutShortOfItsCountTellsWhatWasAnnounced) {
  struct Case {
    const char* name;
    Bytes file;
    u32 frames;
    u64 announced;  // the count's samples less the gap; 0 when all are there
  };
  const Case cases[] = {
      {"10 of 100 frames", Join({InfoFrame(576, 1000), SilentFrames(10)}),
       10 * kFrameSamples - 576 - 529, 100 * kFrameSamples - 1576},
      {"2 of 195 frames", Join({InfoFrame(576, 1000, false, "Info", 195), SilentFrames(2)}),
       2 * kFrameSamples - 576 - 529, 195 * kFrameSamples - 1576},
      {"all 10 frames", Join({InfoFrame(576, 1000, false, "Info", 10), SilentFrames(10)}),
       10 * kFrameSamples - 1576, 0},
      {"more frames than announced",
       Join({InfoFrame(576, 1000, false, "Info", 5), SilentFrames(10)}), 10 * kFrameSamples - 1576,
       0},
      {"no count", SilentFrames(10), 10 * kFrameSamples, 0},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadMpeg(c.file);
    ASSERT_EQ(r.open, kOk) << c.name;
    EXPECT_EQ(r.frames, c.frames) << c.name;
    EXPECT_EQ(r.length(), c.frames) << c.name;
    EXPECT_EQ(r.announced, c.announced) << c.name;
    // The frames' bytes over the time they hold.
    EXPECT_EQ(r.averageBitRate, kFrameBytes * 8 * 44100 / kFrameSamples) << c.name;
  }
}

TEST(MpegFileReaderTest, RefusalSaysWhyNoAudioWasFound) {
  const Bytes frame = SilentFrame();
  const Bytes cutFrame(frame.begin(), frame.begin() + 200);
  struct Case {
    const char* name;
    Bytes file;
    const char* refusal;
  };
  const Case cases[] = {
      {"no frame header", Bytes(3000, 0x5A), "no MPEG audio frame header"},
      {"a frame the file end cuts", cutFrame,
       "one frame header, its frame cut short by the end of the data"},
      {"a frame followed by no other", Join({frame, Bytes(100, 0)}),
       "no frame header that the next frame confirms"},
      {"the Info frame, then a frame cut short", Join({InfoFrame(576, 1000), cutFrame}),
       "after the Xing/Info frame, one frame header, its frame cut short by the end of the data"},
      {"the Info frame, then junk", Join({InfoFrame(576, 1000), Bytes(500, 0x11)}),
       "after the Xing/Info frame, no MPEG audio frame header"},
      {"fewer samples than the gap", Join({InfoFrame(576, 1200, false, "Info", 1), frame}),
       "fewer samples than the encoder gap"},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadMpeg(c.file);
    EXPECT_EQ(r.open, kInvalidFile) << c.name;
    EXPECT_EQ(r.refusal, c.refusal) << c.name;
  }
}

// A real Layer III stream behind an Info frame: the delivered samples are the
// plain decode shifted by the encoder delay plus the decoder's 529 samples,
// and cut to the announced length.
TEST(MpegFileReaderTest, GapDropsEncoderAndDecoderDelayAtTheStartAndPaddingAtTheEnd) {
  const Bytes stream = VectorBytes("l3-sin1k0db.bit");
  if (stream.empty()) GTEST_SKIP() << "vector l3-sin1k0db.bit not present";
  const ReadResult plain = ReadMpeg(stream);
  ASSERT_EQ(plain.open, kOk);
  ASSERT_EQ(plain.length(), plain.frames);
  ASSERT_GT(plain.frames, 10000u);

  struct Case {
    u32 delay;
    u32 padding;
    u32 firstSample;  // of the plain decode
  };
  const Case cases[] = {
      {576, 1000, 576 + 529},
      {1105, 2000, 1105 + 529},
      {0, 529, 529},
      // Padding shorter than the decoder delay: the start moves by what the
      // padding allows, so that the length still holds.
      {576, 100, 676},
  };
  for (const Case& c : cases) {
    // The header announces the frames the stream holds.
    const ReadResult r = ReadMpeg(
        Join({InfoFrame(c.delay, c.padding, false, "Info", plain.frames / kFrameSamples), stream}));
    ASSERT_EQ(r.open, kOk);
    const u32 expected = plain.frames - c.delay - c.padding;
    EXPECT_EQ(r.frames, expected) << c.delay << "/" << c.padding;
    ASSERT_EQ(r.length(), expected) << c.delay << "/" << c.padding;
    for (u32 ch = 0; ch < r.channels; ++ch) {
      const std::vector<float> want(plain.samples[ch].begin() + c.firstSample,
                                    plain.samples[ch].begin() + c.firstSample + expected);
      EXPECT_EQ(r.samples[ch], want) << c.delay << "/" << c.padding << " channel " << ch;
    }
    // The same stream with a header that announces more frames than it
    // holds (a file cut short) keeps its end: the start is dropped as before.
    const ReadResult cut = ReadMpeg(Join(
        {InfoFrame(c.delay, c.padding, false, "Info", plain.frames / kFrameSamples + 7), stream}));
    ASSERT_EQ(cut.open, kOk);
    const u32 kept = plain.frames - c.firstSample;
    EXPECT_EQ(cut.frames, kept) << c.delay << "/" << c.padding;
    ASSERT_EQ(cut.length(), kept) << c.delay << "/" << c.padding;
    for (u32 ch = 0; ch < cut.channels; ++ch) {
      const std::vector<float> want(plain.samples[ch].begin() + c.firstSample,
                                    plain.samples[ch].end());
      EXPECT_EQ(cut.samples[ch], want) << c.delay << "/" << c.padding << " channel " << ch;
    }
  }
}

TEST(MpegFileReaderTest, SystemStreamDeliversTheAudioOfItsFirstAudioStream) {
  const Bytes elementary = VectorBytes("l2-fl10.bit");
  if (elementary.empty()) GTEST_SKIP() << "vector l2-fl10.bit not present";
  const ReadResult plain = ReadMpeg(elementary);
  ASSERT_EQ(plain.open, kOk);

  const ReadResult system = ReadMpeg(SystemStreamOf(elementary), kSystemDesc, "system.mpg");
  ASSERT_EQ(system.open, kOk);
  EXPECT_EQ(system.gap, 0u);
  EXPECT_EQ(system.frames, plain.frames);
  EXPECT_EQ(system.channels, plain.channels);
  EXPECT_EQ(system.rate, plain.rate);
  EXPECT_EQ(system.type, "MPEG-1 layer II");
  EXPECT_EQ(system.samples, plain.samples);

  // A second audio stream listed after the first is left out.
  Bytes twoStreams = Join({PackHeader(), SystemHeader({0xC0, 0xC1})});
  const Bytes other = SilentFrames(3);
  for (size_t at = 0; at < elementary.size(); at += 1500) {
    const size_t size = std::min<size_t>(1500, elementary.size() - at);
    twoStreams =
        Join({twoStreams, Packet(0xC1, other),
              Packet(0xC0, Bytes(elementary.begin() + static_cast<std::ptrdiff_t>(at),
                                 elementary.begin() + static_cast<std::ptrdiff_t>(at + size)))});
  }
  const ReadResult first = ReadMpeg(twoStreams, kSystemDesc, "two.mpg");
  ASSERT_EQ(first.open, kOk);
  EXPECT_EQ(first.samples, plain.samples);
}

// Random bytes over the middle of the audio, in an elementary stream and in
// the packets of a system stream: the reader keeps the stream's length and
// the audio after the damage is where it was.
TEST(MpegFileReaderTest, DamageInTheMiddleKeepsTheLengthAndTheTimeLine) {
  const Bytes elementary = VectorBytes("l2-fl10.bit");
  if (elementary.empty()) GTEST_SKIP() << "vector l2-fl10.bit not present";
  Bytes damaged = elementary;
  std::mt19937 rng(5);
  const size_t from = elementary.size() * 2 / 5;
  for (size_t i = from; i < from + 2000; ++i) damaged[i] = static_cast<std::uint8_t>(rng());
  // l2-fl10: 864-byte frames of 1152 samples; the first frame wholly after
  // the damage, and one more for the synthesis filter to settle.
  const size_t settled = ((from + 2000) / 864 + 2) * kFrameSamples;

  struct Case {
    const char* name;
    Bytes clean;
    Bytes damaged;
    int desc;
  };
  const Case cases[] = {
      {"elementary.mp2", elementary, damaged, kMp3Desc},
      {"system.mpg", SystemStreamOf(elementary), SystemStreamOf(damaged), kSystemDesc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult clean = ReadMpeg(c.clean, c.desc, c.name);
    const ReadResult hurt = ReadMpeg(c.damaged, c.desc, c.name);
    ASSERT_EQ(clean.open, kOk);
    ASSERT_EQ(hurt.open, kOk);
    EXPECT_EQ(hurt.run, kOk);
    EXPECT_EQ(hurt.frames, clean.frames);
    ASSERT_EQ(hurt.length(), clean.length());
    ASSERT_LT(settled, clean.length());
    for (size_t ch = 0; ch < clean.samples.size(); ++ch) {
      EXPECT_TRUE(std::equal(clean.samples[ch].begin() + static_cast<std::ptrdiff_t>(settled),
                             clean.samples[ch].end(),
                             hurt.samples[ch].begin() + static_cast<std::ptrdiff_t>(settled)))
          << "channel " << ch;
    }
  }
}

TEST(MpegFileReaderTest, BadInput) {
  const Bytes frames = SilentFrames(5);
  Bytes truncated = frames;
  truncated.resize(truncated.size() - 200);
  Bytes tagPastEnd = Id3Tag(3, Id3Frame(3, "TIT2", TextBody(0, Str("x"))));
  tagPastEnd[7] = 0x7F;  // about 2 MB
  // The Xing marker fits the data, the fields it announces do not.
  Bytes xingAtEnd = SilentFrame();
  std::copy_n("Xing\0\0\0\x0F", 8, xingAtEnd.begin() + 36);
  xingAtEnd.resize(150);
  const Bytes system = SystemStreamOf(frames, 1000);
  Bytes randomBytes(20000);
  std::mt19937 rng(3);
  for (auto& b : randomBytes) b = static_cast<std::uint8_t>(rng());
  // Overlapping blocks: an ID3v2 tag that covers the file and ends in what
  // looks like an ID3v1 tag, and a Lyrics3 block whose start lies inside the
  // ID3v2 tag.
  const Bytes overlapping = Id3Tag(
      3, Join({Id3Frame(3, "TIT2", TextBody(0, Str("x"))), Id3v1("t", "", "", "", "", 0, 0)}));
  const Bytes lyricsInsideTag =
      Join({Id3Tag(3, Join({Str("LYRICSBEGIN"), Bytes(200, 0)})), Str("000211LYRICS200")});

  struct Case {
    const char* name;
    Bytes file;
    int desc;
    ResultCode open;
    u32 minFrames;  // when Open succeeds: at least this many samples...
    u32 maxFrames;  // ...and at most this many
  };
  const Case cases[] = {
      {"empty file", Bytes{}, kMp3Desc, kNoAudioData, 0, 0},
      {"only an ID3v2 tag", Id3Tag(3, Id3Frame(3, "TIT2", TextBody(0, Str("x")))), kMp3Desc,
       kNoAudioData, 0, 0},
      {"an ID3v2 tag and bytes that are no frames",
       Join({Id3Tag(3, Bytes(20, 0)), Bytes(3000, 0x11)}), kMp3Desc, kInvalidFile, 0, 0},
      // A tag is looked for only in files longer than one.
      {"only an ID3v1 tag", Id3v1("t", "", "", "", "", 0, 0), kMp3Desc, kInvalidFile, 0, 0},
      {"an ID3v1 tag after a byte", Join({Bytes{0}, Id3v1("t", "", "", "", "", 0, 0)}), kMp3Desc,
       kInvalidFile, 0, 0},
      {"an ID3v1 tag after an ID3v2 tag",
       Join({Id3Tag(3, Bytes(10, 0)), Id3v1("t", "", "", "", "", 0, 0)}), kMp3Desc, kNoAudioData, 0,
       0},
      {"ID3v2 and ID3v1 overlapping", overlapping, kMp3Desc, kNoAudioData, 0, 0},
      {"Lyrics3 reaching into the ID3v2 tag", lyricsInsideTag, kMp3Desc, kNoAudioData, 0, 0},
      {"a tag whose size runs past the end", Join({tagPastEnd, frames}), kMp3Desc, kOk,
       5 * kFrameSamples, 5 * kFrameSamples},
      {"a truncated last frame", truncated, kMp3Desc, kOk, 4 * kFrameSamples, 5 * kFrameSamples},
      {"a Xing header at the end of the data", xingAtEnd, kMp3Desc, kInvalidFile, 0, 0},
      {"garbage", Bytes(5000, 0x5A), kMp3Desc, kInvalidFile, 0, 0},
      {"random bytes", randomBytes, kMp3Desc, kInvalidFile, 0, 0},
      {"one frame and nothing else", SilentFrame(), kMp3Desc, kOk, kFrameSamples, kFrameSamples},
      {"one frame and junk", Join({SilentFrame(), Bytes(100, 0x33)}), kMp3Desc, kInvalidFile, 0, 0},
      {"a system stream that ends inside a packet", Bytes(system.begin(), system.end() - 700),
       kSystemDesc, kOk, 1 * kFrameSamples, 4 * kFrameSamples},
      {"a system stream cut inside a packet header", Bytes(system.begin(), system.begin() + 40),
       kSystemDesc, kInvalidFile, 0, 0},
      {"a system stream without a system header", Join({PackHeader(), Packet(0xC0, frames)}),
       kSystemDesc, kInvalidFile, 0, 0},
      {"an elementary stream read as a system stream", frames, kSystemDesc, kInvalidFile, 0, 0},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadMpeg(c.file, c.desc);
    EXPECT_EQ(r.open, c.open) << c.name;
    if (Failed(c.open)) continue;
    EXPECT_EQ(r.run, kOk) << c.name;
    EXPECT_GE(r.frames, c.minFrames) << c.name;
    EXPECT_LE(r.frames, c.maxFrames) << c.name;
    EXPECT_EQ(r.length(), r.frames) << c.name;
  }
}

TEST(MpegFileReaderTest, StartWithoutOpenAndProcessWithoutSink) {
  ScratchFile scratch("unopened.mp3", SilentFrames(2));
  std::unique_ptr<MpegFileReader> reader(static_cast<MpegFileReader*>(
      OpenMpegReader(scratch.Release(), "unopened.mp3", MpegReaderFormats()[kMp3Desc])));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->Process(), kInvalidSequence);
  ASSERT_EQ(reader->Open(), kOk);
  ASSERT_EQ(reader->Start(), kOk);
  EXPECT_EQ(reader->Process(), kInvalidSequence);  // no downstream
  EXPECT_EQ(reader->Seek(100), 0u);                // not seekable
}

}  // namespace
}  // namespace audio::test
