// The WAV reader: format tags, the chunk walk and the sample values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "WavFixtures.h"
#include "core/FormatRegistry.h"
#include "core/SampleFormat.h"

namespace audio::test {
namespace {

// A head scores 6 when it starts with "RIFF" or "RF64" and has "WAVE" after the 4-byte size field,
// whatever that size is (0, 0x24 or 0xFFFFFFFF); any other id or form scores 0, and so does an
// all-zero head.
TEST(WavProbe, ScoresRiffWaveHeadsOnly) {
  struct Case {
    // 17 chars fit a 16-char literal and its terminator, and shorter literals are zero-filled. The
    // RF64/AVI literal is split after \xFF because 'A' is a hex digit and would otherwise continue
    // the escape.
    char head[17];  // the first 16 bytes, zero-padded
    int score;
  } cases[] = {
      {"RIFF\x24\0\0\0WAVEfmt ", 6},
      {"RIFF\0\0\0\0WAVE", 6},
      {"RIFF\x24\0\0\0AVI fmt ", 0},
      {"RIFX\x24\0\0\0WAVEfmt ", 0},
      {".snd\0\0\0\x18\0\0\0\0", 0},
      {"", 0},
      {"RF64\xFF\xFF\xFF\xFFWAVEds64", 6},
      {"RF64\xFF\xFF\xFF\xFF"
       "AVI ds64",
       0},
  };
  for (const Case& c : cases) {
    // Bytes past the 16 copied stay zero, whatever kProbeHeadSize is.
    u8 head[kProbeHeadSize] = {};
    std::memcpy(head, c.head, 16);
    EXPECT_EQ(ProbeWav(head), c.score) << c.head;
  }
}

// Registering twice must still leave one entry, so registration does not add duplicates. The
// writer's sub-formats come back in this fixed order, and index 8, one past the last, is refused.
TEST(WavRegistration, AddsOneReaderWriterWithTheEightSampleFormats) {
  FormatRegistry registry;
  RegisterWavFormats(registry);
  RegisterWavFormats(registry);
  ASSERT_EQ(registry.count(), 1);
  const FileFormatDesc* desc = registry.GetEntry(0);
  EXPECT_STREQ(desc->extension, "wav");
  EXPECT_STREQ(desc->description, "Microsoft Waveform file");
  EXPECT_NE(desc->openReader, nullptr);
  EXPECT_NE(desc->openWriter, nullptr);
  EXPECT_EQ(desc->minChannels, 1);
  EXPECT_EQ(desc->maxChannels, 1000);
  const char* expected[] = {"PCM 8-bit",    "PCM 16-bit",   "PCM 24-bit", "PCM 32-bit",
                            "Float 32-bit", "Float 64-bit", "mu-Law",     "A-Law"};
  for (int i = 0; i < 8; ++i) {
    const char* name = nullptr;
    ASSERT_TRUE(registry.GetWriterSubFormat(0, i, &name, nullptr, nullptr));
    EXPECT_STREQ(name, expected[i]);
  }
  const char* name = nullptr;
  EXPECT_FALSE(registry.GetWriterSubFormat(0, 8, &name, nullptr, nullptr));
}

// Each fmt body is followed by 48 zero data bytes, so the frame count can be checked for every
// channel count and sample size in the table.
TEST(WavReader, MapsEveryFormatTagToItsSampleFormat) {
  struct Case {
    const char* what;
    Bytes fmt;
    const char* sampleFormat;
    u16 formatTag;
    bool unsignedSamples;
    u32 mask;  // 0: derived from the channel count
    u32 channels;
  } cases[] = {
      {"8-bit PCM", FmtBody(1, 1, 8000, 8), kPcm8Name, 1, true, 0, 1},
      {"12-bit PCM", FmtBody(1, 2, 8000, 12), kPcm16Name, 1, false, 0, 2},
      {"16-bit PCM", FmtBody(1, 2, 8000, 16), kPcm16Name, 1, false, 0, 2},
      {"20-bit PCM", FmtBody(1, 1, 8000, 20), kPcm24Name, 1, false, 0, 1},
      {"24-bit PCM", FmtBody(1, 1, 8000, 24), kPcm24Name, 1, false, 0, 1},
      {"32-bit PCM", FmtBody(1, 1, 8000, 32), kPcm32Name, 1, false, 0, 1},
      {"32-bit float", FmtBody(3, 1, 8000, 32), kFloat32Name, 3, false, 0, 1},
      {"64-bit float", FmtBody(3, 1, 8000, 64), kFloat64Name, 3, false, 0, 1},
      {"A-law", FmtBody(6, 1, 8000, 8), kALawName, 6, false, 0, 1},
      {"A-law 0x0102", FmtBody(0x0102, 1, 8000, 8), kALawName, 0x0102, false, 0, 1},
      {"mu-law", FmtBody(7, 1, 8000, 8), kMuLawName, 7, false, 0, 1},
      {"mu-law 0x0101", FmtBody(0x0101, 1, 8000, 8), kMuLawName, 0x0101, false, 0, 1},
      {"extensible PCM 24 in 32", ExtensibleFmtBody(6, 8000, 32, 24, 0x3F, kPcmGuid), kPcm32Name, 1,
       false, 0x3F, 6},
      {"extensible PCM 24", ExtensibleFmtBody(4, 8000, 24, 24, 0x33, kPcmGuid), kPcm24Name, 1,
       false, 0x33, 4},
      {"extensible PCM 8", ExtensibleFmtBody(1, 8000, 8, 8, 0x4, kPcmGuid), kPcm8Name, 1, true, 0x4,
       1},
      {"extensible float 64", ExtensibleFmtBody(2, 8000, 64, 64, 0x3, kFloatGuid), kFloat64Name, 3,
       false, 0x3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chunks = Chunk("fmt ", c.fmt);
    Append(chunks, Chunk("data", Bytes(48, 0)));
    OpenedWav wav = OpenWavBytes(Wave(chunks));
    ASSERT_EQ(wav.result, kOk);
    EXPECT_STREQ(wav.reader->sampleFormat, c.sampleFormat);
    EXPECT_EQ(wav.reader->formatTag(), c.formatTag);
    EXPECT_EQ(wav.reader->unsignedSamples, c.unsignedSamples);
    EXPECT_FALSE(wav.reader->bigEndian);
    EXPECT_EQ(wav.reader->channels, c.channels);
    EXPECT_EQ(wav.reader->rate, 8000u);
    // The 12-byte RIFF header, the 8-byte fmt header, the fmt body with its pad byte and the
    // 8-byte data header come first. A plain 16-byte fmt body gives 12 + 8 + 16 + 8 = 44, and a
    // 40-byte extensible body gives 68.
    EXPECT_EQ(wav.reader->dataOffset, 12u + 8u + c.fmt.size() + (c.fmt.size() & 1) + 8u);
    const u32 bytesPerSample = static_cast<u32>(wav.reader->bitsPerSample) / 8;
    // For 16-bit stereo this gives 48 / 2 / 2 = 12 frames.
    EXPECT_EQ(wav.reader->frames, 48u / c.channels / bytesPerSample);
    EXPECT_EQ(wav.reader->channelMask, c.mask);
  }
}

// The expected values follow (v + 0.5) / 32767.5 for 16 bits, so -32768 maps to -1, 32767 to 1 and
// 0 to 0.5 / 32767.5 ≈ 1.5259e-05. Unsigned 8-bit 0x80 is 0 after the offset and maps to 0.5 /
// 127.5 ≈ 0.0039216.
TEST(WavReader, ConvertsStoredIntegersWithTheSymmetricMapping) {
  struct Case {
    const char* what;
    u32 bits;
    Bytes data;
    std::vector<float> expected;
  } cases[] = {
      {"16-bit", 16, Pcm16({-32768, 0, 32767}), {-1.0f, 1.5259e-05f, 1.0f}},
      {"8-bit unsigned", 8, {0x00, 0x80, 0xFF}, {-1.0f, 0.0039216f, 1.0f}},
      {"24-bit", 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00}, {-1.0f, 1.0f, 0.0f}},
      {"32-bit", 32, {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, {-1.0f, 1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chunks = Fmt(1, 1, 8000, c.bits);
    Append(chunks, Chunk("data", c.data));
    OpenedWav wav = OpenWavBytes(Wave(chunks));
    ASSERT_EQ(wav.result, kOk);
    CollectingSink sink;
    ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
    ASSERT_EQ(sink.frames(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // The 1e-6 tolerance lets the 24- and 32-bit zeros, which map to tiny positive values such
      // as 0.5 / 8388607.5, pass as 0.
      EXPECT_NEAR(sink.samples[0][i], c.expected[i], 1e-6) << i;
    }
  }
}

// Six samples over three channels make two frames. Stored sample k goes to channel k % 3 of frame
// k / 3, and each keeps the +0.5 offset of the symmetric mapping.
TEST(WavReader, DeliversInterleavedChannelsInOrder) {
  Bytes chunks = Fmt(1, 3, 8000, 16);
  Append(chunks, Chunk("data", Pcm16({100, -200, 300, 400, -500, 600})));
  OpenedWav wav = OpenWavBytes(Wave(chunks));
  ASSERT_EQ(wav.result, kOk);
  CollectingSink sink;
  ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
  ASSERT_EQ(sink.samples.size(), 3u);
  const int expected[2][3] = {{100, -200, 300}, {400, -500, 600}};
  for (int f = 0; f < 2; ++f) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(sink.samples[c][f], (expected[f][c] + 0.5f) * kScale16);
    }
  }
}

// A size of 0 means the data runs to the file end: the 10 bytes there make 5 mono 16-bit frames.
TEST(WavReader, DataSizeZeroCoversTheRestOfTheFile) {
  Bytes chunks = Fmt(1, 1, 8000, 16);
  PutText(chunks, "data");
  PutLe32(chunks, 0);
  Append(chunks, Pcm16({1, 2, 3, 4, 5}));
  OpenedWav wav = OpenWavBytes(Wave(chunks));
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 5u);
}

// 4000 bytes are announced but 12 are present; at 4 bytes a stereo frame that is 3 frames, and
// draining delivers just those.
TEST(WavReader, CutsADataSizeBeyondTheEndOfATruncatedFile) {
  Bytes chunks = Fmt(1, 2, 8000, 16);
  PutText(chunks, "data");
  PutLe32(chunks, 4000);
  Append(chunks, Pcm16({1, 2, 3, 4, 5, 6}));
  OpenedWav wav = OpenWavBytes(Wave(chunks));
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 3u);
  CollectingSink sink;
  EXPECT_EQ(Drain(wav.reader.get(), &sink), kOk);
  EXPECT_EQ(sink.frames(), 3u);
}

// The 3-byte junk chunk takes 12 bytes with its header and pad, so the samples start at 12 + 24 +
// 12 + 8 = 56. Reading the pad as the start of the next header would misplace the data chunk.
TEST(WavReader, SkipsThePadByteOfOddChunks) {
  Bytes chunks = Fmt(1, 1, 8000, 16);
  Append(chunks, Chunk("junk", Bytes(3, 'x')));  // 3 bytes and a pad byte
  Append(chunks, Chunk("data", Pcm16({7, 8})));
  OpenedWav wav = OpenWavBytes(Wave(chunks));
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 2u);
  EXPECT_EQ(wav.reader->dataOffset, 12u + 24u + 12u + 8u);
}

TEST(WavReader, DoesNotReadAHeaderThatEndsExactlyAtItsParentsEnd) {
  // The list's size leaves exactly 8 bytes for an INAM header; its text and
  // what follows are read at the RIFF level, where they are a junk chunk.
  Bytes info;
  PutText(info, "INFO");
  PutText(info, "INAM");
  PutLe32(info, 8);
  Bytes chunks = Fmt(1, 1, 8000, 16);
  // The LIST size of 12 covers "INFO" and the 8-byte INAM header, and nothing of its text.
  Append(chunks, RawChunk("LIST", static_cast<u32>(info.size()), info));
  // These 8 bytes are what the INAM header claims as its text. At the RIFF level they form an
  // empty junk chunk, and the data chunk follows.
  Append(chunks, RawChunk("junk", 0, {}));
  Append(chunks, Chunk("data", Pcm16({1, 2})));
  OpenedWav wav = OpenWavBytes(Wave(chunks), "plain.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 2u);
  EXPECT_EQ(TagText(wav.reader.get(), kTagTitle), "plain");
}

// Streaming writers leave the RIFF size at 0 or 8: the chunks after it are
// walked to the file end, as libsndfile and ffmpeg do.
TEST(WavReader, WalksToTheFileEndWhenTheRiffSizeIsTooSmallForItsChunks) {
  Bytes chunks = Fmt(1, 2, 8000, 16);
  PutText(chunks, "data");
  PutLe32(chunks, 0);  // runs to the file end
  Append(chunks, Pcm16({1, 2, 3, 4, 5, 6}));
  // Offsets count from the start of the RIFF body: "WAVE" (4) and the fmt chunk (24). The data
  // header adds 8, so the samples sit at 12 + 36 - 4 = 44 in the file, because the 12 already
  // includes "WAVE".
  const u32 fmtEnd = 4 + 24;
  const u32 dataHeaderEnd = fmtEnd + 8;
  struct Case {
    const char* what;
    u32 riffSize;
  };
  const Case cases[] = {
      {"RIFF size 0", 0},
      {"RIFF size 8", 8},
      {"RIFF size ends inside fmt", 10},
      {"RIFF size ends after fmt", fmtEnd},
      {"RIFF size ends right after the data header", dataHeaderEnd},
  };
  // Every size here ends before the samples, yet the walk goes on to the file end and finds 12
  // bytes, which make 3 stereo frames.
  for (const Case& c : cases) {
    Bytes file = {'R', 'I', 'F', 'F'};
    PutLe32(file, c.riffSize);
    PutText(file, "WAVE");
    Append(file, chunks);
    OpenedWav wav = OpenWavBytes(file);
    ASSERT_EQ(wav.result, kOk) << c.what;
    EXPECT_EQ(wav.reader->channels, 2u) << c.what;
    EXPECT_EQ(wav.reader->frames, 3u) << c.what;
    EXPECT_EQ(wav.reader->dataOffset, 12u + dataHeaderEnd - 4) << c.what;
    CollectingSink sink;
    EXPECT_EQ(Drain(wav.reader.get(), &sink), kOk) << c.what;
    EXPECT_EQ(sink.frames(), 3u) << c.what;
  }
}

// 8-bit mu-law mono: 40 data bytes would be 40 frames. A fact count of 10 caps that at 10 whether
// it comes before or after the data, and a fact count of 0 is ignored.
TEST(WavReader, TheFactCountWinsInEitherOrderUnlessItIsZero) {
  const Bytes fact10 = Chunk("fact", {10, 0, 0, 0});
  const Bytes fact0 = Chunk("fact", {0, 0, 0, 0});
  const Bytes data = Chunk("data", Bytes(40, 0xFF));
  const Bytes fmt = Fmt(7, 1, 8000, 8);
  struct Case {
    const char* what;
    Bytes chunks;
    u32 frames;
  } cases[] = {
      {"fact before data", fmt, 10},
      {"fact after data", fmt, 10},
      {"zero fact", fmt, 40},
  };
  // The chunk lists are completed after the array is built, with fact and data in the order each
  // case's name gives.
  Append(cases[0].chunks, fact10);
  Append(cases[0].chunks, data);
  Append(cases[1].chunks, data);
  Append(cases[1].chunks, fact10);
  Append(cases[2].chunks, fact0);
  Append(cases[2].chunks, data);
  for (const Case& c : cases) {
    OpenedWav wav = OpenWavBytes(Wave(c.chunks));
    ASSERT_EQ(wav.result, kOk) << c.what;
    EXPECT_EQ(wav.reader->frames, c.frames) << c.what;
  }
}

TEST(WavReader, AFileCutShortReadsWhatItHoldsAndTellsWhatWasAnnounced) {
  // Two 16-bit channels: 4 bytes a frame. A data chunk that announces 100
  // frames of which the file holds 3 and a half.
  const Bytes held(14, 0x11);
  const Bytes fmt16 = Fmt(1, 2, 8000, 16);
  const Bytes fmtFloat = Fmt(3, 2, 8000, 32);
  const struct {
    const char* what;
    Bytes file;
    u32 frames;
    u64 announced;  // 0: nothing announced beyond what is there
  } cases[] = {
      {"PCM cut short", Wave(Join({fmt16, RawChunk("data", 400, held)})), 3, 100},
      // Float: 8 bytes a frame; the fact count claims the whole length.
      {"float with its fact count, cut short",
       Wave(Join({fmtFloat, Chunk("fact", {100, 0, 0, 0}), RawChunk("data", 800, Bytes(20, 0))})),
       2, 100},
      {"fact counts fewer than the data size",
       Wave(Join({fmtFloat, Chunk("fact", {60, 0, 0, 0}), RawChunk("data", 800, Bytes(20, 0))})), 2,
       60},
      {"whole", Wave(Join({fmt16, Chunk("data", Bytes(16, 0))})), 4, 0},
      // The open sizes a stream leaves announce no length.
      {"data size 0xFFFFFFFF", Wave(Join({fmt16, RawChunk("data", 0xFFFFFFFFu, held)})), 3, 0},
      {"data size 0", Wave(Join({fmt16, RawChunk("data", 0, held)})), 3, 0},
  };
  for (const auto& c : cases) {
    OpenedWav wav = OpenWavBytes(c.file);
    ASSERT_EQ(wav.result, kOk) << c.what;
    // Frames are what the file holds. 14 bytes at 4 a frame make 3, with 2 bytes left over, and 20
    // float bytes at 8 a frame make 2.
    EXPECT_EQ(wav.reader->frames, c.frames) << c.what;
    // Announced frames come from the data size divided by the frame size (400 / 4 = 100), or from
    // a smaller fact count (60). They are 0 when the file holds everything it announces, or when
    // the size is 0 or 0xFFFFFFFF.
    EXPECT_EQ(wav.reader->announcedFrames(), c.announced) << c.what;
    CollectingSink sink;
    EXPECT_EQ(Drain(wav.reader.get(), &sink), kOk) << c.what;
    EXPECT_EQ(sink.frames(), c.frames) << c.what;
  }
}

// The fmt and data chunks are valid, but the RIFF form is "AVI ", so the open fails with
// kInvalidFile.
TEST(WavReader, SkipsRiffFormsOtherThanWave) {
  Bytes chunks = Fmt(1, 1, 8000, 16);
  Append(chunks, Chunk("data", Pcm16({1, 2})));
  EXPECT_EQ(OpenWavBytes(List("RIFF", "AVI ", chunks)).result, kInvalidFile);
}

// INAM comes twice, first inside LIST INFO and later outside any list, and the later one sets the
// title. IART loses its leading spaces and trailing CR/LF, ICMT's tab becomes a space, the second
// LIST INFO adds the genre, and ISFT's text may appear under no tag.
TEST(WavReader, ReadsInfoTextsAtAnyDepthAndTheLaterOneWins) {
  Bytes info;
  Append(info, Chunk("INAM", {'F', 'i', 'r', 's', 't', 0}));
  Append(info, Chunk("IART", {' ', ' ', 'A', 'r', 't', 'i', 's', 't', '\r', '\n', 0}));
  Append(info, Chunk("ISFT", {'T', 'o', 'o', 'l', 0}));
  Append(info, Chunk("ICMT", {'l', 'i', 'n', 'e', '\t', 'o', 'n', 'e'}));
  Bytes extra = List("LIST", "INFO", info);
  Append(extra, Chunk("INAM", {'S', 'e', 'c', 'o', 'n', 'd'}));  // outside LIST INFO
  Append(extra, List("LIST", "INFO", Chunk("IGNR", {'J', 'a', 'z', 'z'})));
  OpenedWav wav = OpenWavBytes(SimpleWave(extra), "song.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(TagText(wav.reader.get(), kTagTitle), "Second");
  EXPECT_EQ(TagText(wav.reader.get(), kTagArtist), "Artist");
  EXPECT_EQ(TagText(wav.reader.get(), kTagComment), "line one");
  EXPECT_EQ(TagText(wav.reader.get(), kTagGenre), "Jazz");
  // The input path tag holds the name the file was opened under.
  EXPECT_EQ(TagText(wav.reader.get(), kTagInputPath), "song.wav");
  for (int tag = 0; tag < kTagCount; ++tag) {
    EXPECT_NE(TagText(wav.reader.get(), tag), "Tool") << tag;
  }
}

// Only the last extension is removed: "my.song.wav" becomes "my.song".
TEST(WavReader, KeepsTheFileNameAsTitleWithoutInam) {
  OpenedWav wav = OpenWavBytes(SimpleWave(), "my.song.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(TagText(wav.reader.get(), kTagTitle), "my.song");
}

// Each 24-byte point holds the identifier, the position, "data", the chunk start, the block start
// and the sample offset; the position and the sample offset both take the given offset.
Bytes CueChunk(const std::vector<std::pair<u32, u32>>& points) {  // identifier, sample offset
  Bytes body;
  PutLe32(body, static_cast<u32>(points.size()));
  for (const auto& point : points) {
    PutLe32(body, point.first);
    PutLe32(body, point.second);
    PutText(body, "data");
    PutLe32(body, 0);
    PutLe32(body, 0);
    PutLe32(body, point.second);
  }
  return Chunk("cue ", body);
}

// The body is the identifier, the text and a terminating zero; Chunk adds a pad byte when that
// length is odd.
Bytes Labl(u32 identifier, const std::string& text) {
  Bytes body;
  PutLe32(body, identifier);
  PutText(body, text);
  body.push_back(0);
  return Chunk("labl", body);
}

TEST(WavReader, TurnsLabelledCuePointsIntoTheCueListInCueChunkOrder) {
  Bytes adtl = Labl(3, "third");
  Append(adtl, Labl(1, "with \"quote\""));
  Append(adtl, Labl(9, "no such point"));
  Bytes extra = CueChunk({{1, 100}, {2, 200}, {3, 300}});
  Append(extra, List("LIST", "adtl", adtl));
  OpenedWav wav = OpenWavBytes(SimpleWave(extra));
  ASSERT_EQ(wav.result, kOk);
  // The order follows the cue chunk (1 then 3), not the adtl list. Point 2 has no label and label
  // 9 names no point, so both are left out, and the quotes inside a label's text are removed.
  EXPECT_EQ(TagText(wav.reader.get(), kTagCueList), "100=\"with quote\",300=\"third\"");
}

TEST(WavReader, ALaterCueChunkReplacesTheTableAndLongLabelsAreCut) {
  Bytes extra = CueChunk({{1, 5}});
  Append(extra, CueChunk({{1, 7}}));
  Append(extra, List("LIST", "adtl", Labl(1, std::string(600, 'a'))));
  OpenedWav wav = OpenWavBytes(SimpleWave(extra));
  ASSERT_EQ(wav.result, kOk);
  // The second cue chunk replaces the first, so identifier 1 sits at 7 and not 5. The 600-char
  // label is cut to 511 chars.
  EXPECT_EQ(TagText(wav.reader.get(), kTagCueList), "7=\"" + std::string(511, 'a') + "\"");
}

// Nine 32-bit fields: the unity note is the fourth, the pitch fraction the fifth and the loop
// count the eighth. One 24-byte loop record with type, start, end and fraction follows when the
// count is above 0, whatever the count is.
Bytes Smpl(u32 unityNote, u32 pitchFraction, u32 loopCount, u32 type, u32 start, u32 end,
           u32 fraction) {
  Bytes body;
  PutLe32(body, 0);
  PutLe32(body, 0);
  PutLe32(body, 22675);
  PutLe32(body, unityNote);
  PutLe32(body, pitchFraction);
  PutLe32(body, 0);
  PutLe32(body, 0);
  PutLe32(body, loopCount);
  PutLe32(body, 0);
  if (loopCount > 0) {
    PutLe32(body, 0);
    PutLe32(body, type);
    PutLe32(body, start);
    PutLe32(body, end);
    PutLe32(body, fraction);
    PutLe32(body, 0);
  }
  return Chunk("smpl", body);
}

// A pitch fraction of 2^31 reads as 50 cents. A loop end is shown one past its stored last frame
// (1999 gives 2000.00), and an end fraction of 2^31 adds half a frame (19 gives 20.50). Type 0 is
// fwd and type 1 is bid, type 255 gives no loop tags, and note 0 leaves the note tags empty.
TEST(WavReader, ReadsTheSamplerChunkIntoNoteAndLoopTags) {
  struct Case {
    const char* what;
    Bytes smpl;
    const char* note;
    const char* cents;
    const char* loopStart;
    const char* loopEnd;
    const char* loopKind;
  } cases[] = {
      {"no note, no loop", Smpl(0, 0, 0, 0, 0, 0, 0), "", "", "", "", ""},
      {"exactly 50 cents", Smpl(60, 2147483648u, 0, 0, 0, 0, 0), "60", "50", "", "", ""},
      {"75 cents", Smpl(60, 3221225472u, 0, 0, 0, 0, 0), "59", "-25", "", "", ""},
      {"forward loop", Smpl(0, 0, 1, 0, 1000, 1999, 0), "", "", "1000.00", "2000.00", "fwd"},
      {"ping-pong loop with fraction", Smpl(72, 0, 1, 1, 10, 19, 2147483648u), "72", "0", "10.00",
       "20.50", "bid"},
      {"loop of type 255", Smpl(0, 0, 1, 255, 10, 20, 0), "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedWav wav = OpenWavBytes(SimpleWave(c.smpl));
    ASSERT_EQ(wav.result, kOk);
    EXPECT_EQ(TagText(wav.reader.get(), kTagMidiUnityNote), c.note);
    EXPECT_EQ(TagText(wav.reader.get(), kTagPitchFraction), c.cents);
    EXPECT_EQ(TagText(wav.reader.get(), kTagLoopStart), c.loopStart);
    EXPECT_EQ(TagText(wav.reader.get(), kTagLoopEnd), c.loopEnd);
    EXPECT_EQ(TagText(wav.reader.get(), kTagLoopKind), c.loopKind);
  }
}

// The body is the peak's raw float bits followed by the radio and audiophile gain words, 8 bytes
// in all.
Bytes Rgad(float peak, u16 radio, u16 audiophile) {
  Bytes body;
  u32 bits;
  std::memcpy(&bits, &peak, 4);
  PutLe32(body, bits);
  PutLe16(body, radio);
  PutLe16(body, audiophile);
  return Chunk("rgad", body);
}

// A peak of 1.0 or -1.0 gives no peak tag, -0.5 is shown by its magnitude, and gain words whose
// name codes are swapped give no gain tags.
TEST(WavReader, ReadsReplayGainIntoPeakAndGainTags) {
  struct Case {
    const char* what;
    Bytes rgad;
    const char* peak;
    const char* track;
    const char* album;
  } cases[] = {
      {"peak 1.0 and no originators", Rgad(1.0f, 0x2041, 0x4041), "", "", ""},
      {"peak -1.0", Rgad(-1.0f, 0, 0), "", "", ""},
      {"negative peak", Rgad(-0.5f, 0, 0), "0.500000", "", ""},
      {"radio -6.5 dB", Rgad(0.25f, 0x2E41, 0), "0.250000", "-6.500000 dB", ""},
      {"both gains", Rgad(0.75f, 0x2C10, 0x4C64), "0.750000", "1.600000 dB", "10.000000 dB"},
      {"swapped name codes", Rgad(0.75f, 0x4C10, 0x2C64), "0.750000", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedWav wav = OpenWavBytes(SimpleWave(c.rgad));
    ASSERT_EQ(wav.result, kOk);
    EXPECT_EQ(TagText(wav.reader.get(), kTagPeak), c.peak);
    EXPECT_EQ(TagText(wav.reader.get(), kTagTrackGain), c.track);
    EXPECT_EQ(TagText(wav.reader.get(), kTagAlbumGain), c.album);
  }
}

TEST(WavReader, DeliversAFileOfOneBlockAndOneFrameInTwoWrites) {
  std::vector<int> samples(8193);
  // The repeating ramp runs from -500 to 499, well inside 16 bits.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int>(i % 1000) - 500;
  Bytes chunks = Fmt(1, 1, 44100, 16);
  Append(chunks, Chunk("data", Pcm16(samples)));
  OpenedWav wav = OpenWavBytes(Wave(chunks));
  ASSERT_EQ(wav.result, kOk);
  CollectingSink sink;
  ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
  // 8193 frames make one full block of 8192 and one more frame, so the sink sees exactly two
  // writes.
  EXPECT_EQ(sink.writes, 2);
  ASSERT_EQ(sink.frames(), 8193u);
  // The last frame, alone in the second write, must still carry the right value.
  EXPECT_FLOAT_EQ(sink.samples[0][8192], (samples[8192] + 0.5f) * kScale16);
}

}  // namespace
}  // namespace audio::test
