// The WAV writer: chunk layout, format blocks, metadata chunks, patched sizes
// and round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "WavFixtures.h"
#include "support/RoundingQuantizerTest.h"

namespace audio::test {
namespace {

class WavWriterTest : public RoundingQuantizerTest {};

Planar Ramp(u32 channels, u32 frames) {
  return LinearRamp(channels, frames, -0.9f, 1.8f, 0.1f);
}

TEST_F(WavWriterTest, WritesFmtDataAndTheSoftwareEntryForAStreamWithoutTags) {
  // An empty sub-format name gives plain PCM 16-bit, as the fmt fields below show.
  ArraySource source(Ramp(2, 100), 44100);
  const std::string path = ScratchPath("plain.wav");
  ASSERT_EQ(WriteWav(&source, path, ""), kOk);
  const Bytes file = ReadWholeFile(path);
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size excludes the 8 bytes of the "RIFF" id and the size field itself.
  EXPECT_EQ(GetLe32(file, 4), file.size() - 8);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "WAVE");
  const std::vector<ChunkInfo> chunks = ListChunks(file);
  ASSERT_EQ(ChunkIds(chunks), "fmt |data|LIST");
  // The fmt body starts at 20, after the 12-byte form header and its own 8-byte header.
  EXPECT_EQ(chunks[0].size, 16u);
  EXPECT_EQ(GetLe16(file, 20), 1u);       // PCM
  EXPECT_EQ(GetLe16(file, 22), 2u);       // channels
  EXPECT_EQ(GetLe32(file, 24), 44100u);   // rate
  // 44100 × 2 channels × 2 bytes = 176400, and one frame is 4 bytes.
  EXPECT_EQ(GetLe32(file, 28), 176400u);  // bytes per second
  EXPECT_EQ(GetLe16(file, 32), 4u);       // block align
  EXPECT_EQ(GetLe16(file, 34), 16u);      // bits
  // 100 frames × 4 bytes.
  EXPECT_EQ(chunks[1].size, 400u);
  const Bytes info(file.begin() + static_cast<long>(chunks[2].offset), file.end());
  Bytes expected;
  PutText(expected, "LIST");
  // 24 = "INFO" 4 + ISFT header 8 + 12 body bytes.
  PutLe32(expected, 24);
  PutText(expected, "INFOISFT");
  // The size 12 counts the ten text characters, a NUL and one more zero, so the entry size is
  // even.
  PutLe32(expected, 12);
  PutText(expected, "Kovra v3.4");
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(info, expected);
}

TEST_F(WavWriterTest, WritesTheFormatBlockAndFactOfEverySubFormat) {
  // Non-PCM formats get an 18-byte fmt whose extension size is zero, plus a fact chunk.
  struct Case {
    const char* subFormat;
    u16 tag;
    u32 bytesPerSample;
    u32 fmtSize;
    bool fact;
  } cases[] = {
      {"PCM 8-bit", 1, 1, 16, false},   {"PCM 16-bit", 1, 2, 16, false},
      {"PCM 24-bit", 1, 3, 16, false},  {"PCM 32-bit", 1, 4, 16, false},
      {"Float 32-bit", 3, 4, 18, true}, {"Float 64-bit", 3, 8, 18, true},
      {"mu-Law", 7, 1, 18, true},       {"A-Law", 6, 1, 18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subFormat);
    ArraySource source(Ramp(3, 50), 8000);
    const std::string path = ScratchPath("format.wav");
    ASSERT_EQ(WriteWav(&source, path, c.subFormat), kOk);
    const Bytes file = ReadWholeFile(path);
    const std::vector<ChunkInfo> chunks = ListChunks(file);
    ASSERT_EQ(ChunkIds(chunks), c.fact ? "fmt |fact|data|LIST" : "fmt |data|LIST");
    EXPECT_EQ(chunks[0].size, c.fmtSize);
    EXPECT_EQ(GetLe16(file, 20), c.tag);
    // 3 channels at 8000 Hz. For example, 24-bit gives 3 × 8000 × 3 = 72000 bytes per second and a
    // block of 9.
    EXPECT_EQ(GetLe32(file, 28), 3 * 8000 * c.bytesPerSample);
    EXPECT_EQ(GetLe16(file, 32), 3 * c.bytesPerSample);
    EXPECT_EQ(GetLe16(file, 34), 8 * c.bytesPerSample);
    if (c.fmtSize == 18) {
      EXPECT_EQ(GetLe16(file, 36), 0u);
    }
    if (c.fact) {
      // The fact chunk holds the frame count, 50.
      EXPECT_EQ(GetLe32(file, chunks[1].offset + 8), 50u);
    }
    // 50 frames × 3 channels = 150 samples.
    EXPECT_EQ(FindChunk(chunks, "data")->size, 150 * c.bytesPerSample);

    OpenedWav back = OpenWavBytes(file, "format-back.wav");
    ASSERT_EQ(back.result, kOk);
    EXPECT_STREQ(back.reader->sampleFormat, c.subFormat);
    EXPECT_EQ(back.reader->frames, 50u);
  }
}

TEST_F(WavWriterTest, PatchesTheFactCountWithTheFramesActuallyWritten) {
  ArraySource source(Ramp(1, 10), 8000);
  source.frames = 1000;  // announces more than it delivers
  const std::string path = ScratchPath("fact.wav");
  ASSERT_EQ(WriteWav(&source, path, "mu-Law"), kOk);
  const Bytes file = ReadWholeFile(path);
  const std::vector<ChunkInfo> chunks = ListChunks(file);
  ASSERT_EQ(chunks[1].id, "fact");
  // Mono mu-law is one byte per frame, so both the fact count and the data size must be the 10
  // frames delivered, not the 1000 announced.
  EXPECT_EQ(GetLe32(file, chunks[1].offset + 8), 10u);
  EXPECT_EQ(FindChunk(chunks, "data")->size, 10u);
  EXPECT_EQ(GetLe32(file, 4), file.size() - 8);
}

// Fails with "Couldn't read from file" after handing out `blocks` blocks.
class SourceFailingAfter : public FakeSource {
 public:
  SourceFailingAfter(Planar signal, u32 blockFrames, u32 blocks)
      : FakeSource(std::move(signal), 8000, blockFrames), blocksLeft_(blocks) {}
  // The first `blocks` calls pass through to FakeSource; every later call returns kCantReadFile.
  ResultCode Process() override {
    if (blocksLeft_ == 0) return kCantReadFile;
    --blocksLeft_;
    return FakeSource::Process();
  }

 private:
  u32 blocksLeft_;
};

// The writer gathers many blocks before it writes them; a failure upstream
// still leaves every sample delivered before it in the file, and the result
// is the upstream's failure.
TEST_F(WavWriterTest, SamplesBeforeAnUpstreamFailureStayInTheFile) {
  constexpr u32 kBlockFrames = 100;
  // None, one, fewer than one gathered piece, and several pieces and a rest.
  for (u32 blocks : {0u, 1u, 7u, 3000u}) {
    // The signal holds one block more than gets delivered, so the full run below has samples past
    // the failure point.
    const Planar signal = Ramp(2, kBlockFrames * (blocks + 1));
    SourceFailingAfter source(signal, kBlockFrames, blocks);
    const std::string path = ScratchPath("upstream-failure.wav");
    ASSERT_EQ(WriteWav(&source, path, "PCM 16-bit"), kCantReadFile) << blocks;
    const Bytes file = ReadWholeFile(path);
    const std::vector<ChunkInfo> chunks = ListChunks(file);
    const ChunkInfo* data = FindChunk(chunks, "data");
    ASSERT_NE(data, nullptr) << blocks;
    const size_t sampleBytes = size_t{blocks} * kBlockFrames * 2 * 2;
    // The file must end where the samples do, with no INFO list. For example, 7 blocks give 7 ×
    // 100 × 2 channels × 2 bytes = 2800 sample bytes.
    ASSERT_EQ(file.size(), data->offset + 8 + sampleBytes) << blocks;

    // The same samples as a run that does not fail writes.
    FakeSource whole(signal, 8000, kBlockFrames);
    const std::string wholePath = ScratchPath("upstream-whole.wav");
    ASSERT_EQ(WriteWav(&whole, wholePath, "PCM 16-bit"), kOk);
    const Bytes expected = ReadWholeFile(wholePath);
    const std::vector<ChunkInfo> expectedChunks = ListChunks(expected);
    const ChunkInfo* expectedData = FindChunk(expectedChunks, "data");
    ASSERT_NE(expectedData, nullptr);
    // Compares the failing file's samples with the same-length prefix of the full run's samples.
    EXPECT_TRUE(std::equal(file.begin() + data->offset + 8, file.end(),
                           expected.begin() + expectedData->offset + 8))
        << blocks;
  }
}

TEST_F(WavWriterTest, GivesOddSampleDataItsExactSizeAndAPadByte) {
  // Seven mono 8-bit frames give an odd 7 sample bytes.
  ArraySource source(Ramp(1, 7), 8000);
  const std::string path = ScratchPath("odd.wav");
  ASSERT_EQ(WriteWav(&source, path, "PCM 8-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  const std::vector<ChunkInfo> chunks = ListChunks(file);
  ASSERT_EQ(ChunkIds(chunks), "fmt |data|LIST");
  EXPECT_EQ(chunks[1].size, 7u);
  EXPECT_EQ(file[chunks[1].offset + 8 + 7], 0u);  // the pad byte
  EXPECT_EQ(file.size() % 2, 0u);

  // The pad byte must not come back as an eighth (full-scale negative) sample.
  OpenedWav back = OpenWavBytes(file, "odd-back.wav");
  ASSERT_EQ(back.result, kOk);
  CollectingSink sink;
  ASSERT_EQ(Drain(back.reader.get(), &sink), kOk);
  ASSERT_EQ(sink.frames(), 7u);
  // The tolerance is one 8-bit step. Frame 6 should be -0.9 + 1.8 × 6 / 7 ≈ 0.643.
  EXPECT_NEAR(sink.samples[0][6], -0.9f + 1.8f * 6 / 7, 1.0 / 127);
}

TEST_F(WavWriterTest, WritesInfoEntriesInTagOrderWithEvenSizes) {
  ArraySource source(Ramp(1, 4), 8000);
  source.SetTag(kTagArtist, "Four", -1);
  source.SetTag(kTagTitle, "Abc", -1);
  // Composer, track and input path get no INFO entry; only title, artist, engineer and the
  // software entry appear.
  source.SetTag(kTagComposer, "Not written", -1);
  source.SetTag(kTagTrack, "12", -1);
  source.SetTag(kTagInputPath, "C:\\in.wav", -1);
  source.SetTag(kTagEngineer, "Eng", -1);
  const std::string path = ScratchPath("info.wav");
  ASSERT_EQ(WriteWav(&source, path, "PCM 16-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  const std::vector<ChunkInfo> chunks = ListChunks(file);
  const ChunkInfo* list = FindChunk(chunks, "LIST");
  ASSERT_NE(list, nullptr);
  const std::vector<ChunkInfo> entries =
      ListChunks(file, list->offset + 12, list->offset + 8 + list->size);
  // INAM comes first although the artist was set first, so the order does not follow the SetTag
  // calls.
  EXPECT_EQ(ChunkIds(entries), "INAM|IART|IENG|ISFT");
  EXPECT_EQ(entries[0].size, 4u);  // "Abc" and its NUL
  EXPECT_EQ(entries[1].size, 6u);  // "Four", its NUL and a pad byte
  EXPECT_EQ(Bytes(file.begin() + static_cast<long>(entries[1].offset) + 8,
                  file.begin() + static_cast<long>(entries[1].offset) + 14),
            (Bytes{'F', 'o', 'u', 'r', 0, 0}));
  EXPECT_EQ(entries[3].size, 12u);
  // 4 for "INFO", then header plus body of each entry: 8 + 4, 8 + 6, 8 + 4 for "Eng" and its NUL,
  // and 8 + 12.
  EXPECT_EQ(list->size, 4u + 12 + 14 + 12 + 20);
}

TEST_F(WavWriterTest, EncodesReplayGainFields) {
  // A missing peak tag is stored as 1.0. An unparsable gain still produces the chunk with fixed
  // gain words.
  struct Case {
    const char* what;
    const char* peak;
    const char* track;
    const char* album;
    float storedPeak;
    u16 radio;
    u16 audiophile;
  } cases[] = {
      {"-6.5 dB without album gain", "0.5", "-6.500000 dB", nullptr, 0.5f, 0x2E41, 0x4241},
      {"60 dB is clamped", nullptr, "60 dB", "-3 dB", 1.0f, 0x0DFE, 0x4E1E},
      {"unparsable gain", nullptr, "loud", nullptr, 1.0f, 0x2C00, 0x4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArraySource source(Ramp(1, 4), 8000);
    source.SetTag(kTagPeak, c.peak, -1);
    source.SetTag(kTagTrackGain, c.track, -1);
    source.SetTag(kTagAlbumGain, c.album, -1);
    const std::string path = ScratchPath("rgad.wav");
    ASSERT_EQ(WriteWav(&source, path, "PCM 16-bit"), kOk);
    const Bytes file = ReadWholeFile(path);
    const std::vector<ChunkInfo> chunks = ListChunks(file);
    const ChunkInfo* rgad = FindChunk(chunks, "rgad");
    ASSERT_NE(rgad, nullptr);
    // The body holds a 32-bit float peak, then the radio and audiophile words, 16 bits each.
    EXPECT_EQ(rgad->size, 8u);
    float peak;
    const u32 bits = GetLe32(file, rgad->offset + 8);
    // Copies the four little-endian bytes into a float to compare the stored value exactly.
    std::memcpy(&peak, &bits, 4);
    EXPECT_EQ(peak, c.storedPeak);
    EXPECT_EQ(GetLe16(file, rgad->offset + 12), c.radio);
    EXPECT_EQ(GetLe16(file, rgad->offset + 14), c.audiophile);
  }
}

struct SmplFields {
  u32 period, note, fraction, loops, type, start, end, loopFraction;
};

SmplFields ReadSmpl(const Bytes& file, const ChunkInfo& chunk) {
  // b skips the chunk header. The period, unity note, pitch fraction and loop count sit at 8, 12,
  // 16 and 28; the first loop record follows the 36-byte header, with its type, start, end and
  // fraction at 40, 44, 48 and 52.
  const size_t b = chunk.offset + 8;
  SmplFields f{GetLe32(file, b + 8),
               GetLe32(file, b + 12),
               GetLe32(file, b + 16),
               GetLe32(file, b + 28),
               0,
               0,
               0,
               0};
  // Loop fields stay zero when the chunk declares no loops.
  if (f.loops > 0) {
    f.type = GetLe32(file, b + 40);
    f.start = GetLe32(file, b + 44);
    f.end = GetLe32(file, b + 48);
    f.loopFraction = GetLe32(file, b + 52);
  }
  return f;
}

TEST_F(WavWriterTest, EncodesTheSamplerChunkFromNoteAndLoopTags) {
  // The period is 10^9 / rate, truncated: 44100 Hz gives 22675 and 22050 Hz gives 45351, while
  // rate 0 gives 0. 3221225471 is one below 3/4 of 2^32. Loop end "2000.50" is stored as end 1999
  // with fraction 2^31. Sizes are 36 without loops and 60 with one.
  struct Case {
    const char* what;
    u32 rate;
    const char* note;
    const char* cents;
    const char* loopStart;
    const char* loopEnd;
    const char* loopKind;
    u32 size;  // 0: no smpl chunk
    SmplFields fields;
  } cases[] = {
      {"negative cents",
       44100,
       "59",
       "-25",
       nullptr,
       nullptr,
       nullptr,
       36,
       {22675, 60, 3221225471u, 0, 0, 0, 0, 0}},
      {"loop without note",
       22050,
       nullptr,
       nullptr,
       "1000.00",
       "2000.50",
       "bid",
       60,
       {45351, 60, 0, 1, 1, 1000, 1999, 2147483648u}},
      {"loop end 0", 8000, nullptr, nullptr, "0", "0", "fwd", 0, {}},
      {"no tags", 8000, nullptr, nullptr, nullptr, nullptr, nullptr, 0, {}},
      {"rate 0", 0, "60", "0", nullptr, nullptr, nullptr, 36, {0, 60, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArraySource source(Ramp(1, 4), c.rate);
    source.SetTag(kTagMidiUnityNote, c.note, -1);
    source.SetTag(kTagPitchFraction, c.cents, -1);
    source.SetTag(kTagLoopStart, c.loopStart, -1);
    source.SetTag(kTagLoopEnd, c.loopEnd, -1);
    source.SetTag(kTagLoopKind, c.loopKind, -1);
    const std::string path = ScratchPath("smpl.wav");
    ASSERT_EQ(WriteWav(&source, path, "PCM 16-bit"), kOk);
    const Bytes file = ReadWholeFile(path);
    const std::vector<ChunkInfo> chunks = ListChunks(file);
    const ChunkInfo* smpl = FindChunk(chunks, "smpl");
    if (c.size == 0) {
      EXPECT_EQ(smpl, nullptr);
      continue;
    }
    ASSERT_NE(smpl, nullptr);
    // The smpl chunk comes last in the file, after the INFO list.
    EXPECT_EQ(chunks.back().id, "smpl");
    EXPECT_EQ(smpl->size, c.size);
    const SmplFields f = ReadSmpl(file, *smpl);
    EXPECT_EQ(f.period, c.fields.period);
    EXPECT_EQ(f.note, c.fields.note);
    EXPECT_EQ(f.fraction, c.fields.fraction);
    EXPECT_EQ(f.loops, c.fields.loops);
    EXPECT_EQ(f.type, c.fields.type);
    EXPECT_EQ(f.start, c.fields.start);
    EXPECT_EQ(f.end, c.fields.end);
    EXPECT_EQ(f.loopFraction, c.fields.loopFraction);
  }
}

TEST_F(WavWriterTest, NumbersCuePointsAndLabelsFromOne) {
  ArraySource source(Ramp(1, 4), 8000);
  // The third label has a comma inside its quotes, which must not split the entry.
  source.SetTag(kTagCueList, "10=\"a\",20=\"bcd\",30=\"x,y\"", -1);
  const std::string path = ScratchPath("cue.wav");
  ASSERT_EQ(WriteWav(&source, path, "PCM 16-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  const std::vector<ChunkInfo> chunks = ListChunks(file);
  // The cue chunk and its label list come before the data chunk; the INFO list follows the data.
  ASSERT_EQ(ChunkIds(chunks), "fmt |cue |LIST|data|LIST");
  const size_t cue = chunks[1].offset + 8;
  // A 4-byte count, then 24 bytes per point.
  EXPECT_EQ(chunks[1].size, 4u + 3 * 24);
  ASSERT_EQ(GetLe32(file, cue), 3u);
  const u32 positions[] = {10, 20, 30};
  for (u32 i = 0; i < 3; ++i) {
    const size_t point = cue + 4 + 24 * i;
    // Ids count from 1. The position at +4 and the sample offset at +20 both equal the tag's
    // frame, and +8 names the "data" chunk.
    EXPECT_EQ(GetLe32(file, point), i + 1);
    EXPECT_EQ(GetLe32(file, point + 4), positions[i]);
    EXPECT_EQ(std::string(file.begin() + static_cast<long>(point) + 8,
                          file.begin() + static_cast<long>(point) + 12),
              "data");
    EXPECT_EQ(GetLe32(file, point + 20), positions[i]);
  }
  const std::vector<ChunkInfo> labels =
      ListChunks(file, chunks[2].offset + 12, chunks[2].offset + 8 + chunks[2].size);
  ASSERT_EQ(ChunkIds(labels), "labl|labl|labl");
  const u32 sizes[] = {6, 8, 8};  // 4 + label + NUL, rounded up to even
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i].size, sizes[i]);
    // Each label starts with the id of the cue point it names.
    EXPECT_EQ(GetLe32(file, labels[i].offset + 8), i + 1);
  }
}

TEST_F(WavWriterTest, MetadataSurvivesAWriteAndARead) {
  ArraySource source(Ramp(2, 64), 44100);
  const struct {
    int tag;
    const char* text;
  } tags[] = {
      {kTagTitle, "Title"},
      {kTagSubject, "Subject"},
      {kTagComment, "A comment"},
      {kTagCopyright, "(c) 2026"},
      {kTagArtist, "Artist"},
      {kTagAlbum, "Album"},
      {kTagGenre, "Genre"},
      {kTagYear, "2026"},
      {kTagPublisher, "Source"},
      {kTagEngineer, "Engineer"},
      {kTagLoopStart, "1000.00"},
      {kTagLoopEnd, "2000.50"},
      {kTagLoopKind, "bid"},
      {kTagMidiUnityNote, "59"},
      {kTagPitchFraction, "-25"},
      {kTagPeak, "0.250000"},
      {kTagTrackGain, "-6.500000 dB"},
      {kTagAlbumGain, "2.300000 dB"},
      {kTagCueList, "0=\"start\",44=\"with, comma\",63=\"\""},
  };
  // Each text must come back exactly as given. This ties the writer's encoding of loops, pitch,
  // gains and the quoted cue list, including the empty label at 63, to the reader's formatting.
  for (const auto& t : tags) source.SetTag(t.tag, t.text, -1);
  const std::string path = ScratchPath("meta.wav");
  ASSERT_EQ(WriteWav(&source, path, "PCM 24-bit"), kOk);

  OpenedWav back = OpenWavBytes(ReadWholeFile(path), "meta-back.wav");
  ASSERT_EQ(back.result, kOk);
  for (const auto& t : tags) {
    EXPECT_EQ(TagText(back.reader.get(), t.tag), t.text) << t.tag;
  }
}

// Fixture data of every stored format: interleaved stereo, an odd number of
// frames, covering the extremes.
struct StoredCase {
  // Name of the sub-format to write back; tag and bits build the input fmt, and data holds the raw
  // interleaved bytes.
  const char* subFormat;
  u16 tag;
  u32 bits;
  Bytes data;
};

std::vector<StoredCase> StoredCases() {
  std::vector<StoredCase> cases;
  // A linear congruential generator, with bits 16 to 23 of each state as bytes. A separate seed
  // per format gives each its own pattern.
  auto pattern = [](u32 bytes, u32 count, u32 seed) {
    Bytes data;
    u32 x = seed;
    for (u32 i = 0; i < count * bytes; ++i) {
      x = x * 1103515245u + 12345u;
      data.push_back(static_cast<u8>(x >> 16));
    }
    return data;
  };
  // 126 bytes are 63 stereo frames, an odd number. 0x00, 0xFF and 0x80 are the lowest, highest and
  // middle unsigned 8-bit values.
  Bytes pcm8 = pattern(1, 126, 1);
  pcm8[0] = 0x00;
  pcm8[1] = 0xFF;
  pcm8[2] = 0x80;
  cases.push_back({"PCM 8-bit", 1, 8, pcm8});
  Bytes pcm16 = pattern(2, 126, 2);
  // The first two samples are 0x8000 = -32768 and 0x7FFF = 32767.
  pcm16[0] = 0x00, pcm16[1] = 0x80, pcm16[2] = 0xFF, pcm16[3] = 0x7F;
  cases.push_back({"PCM 16-bit", 1, 16, pcm16});
  Bytes pcm24 = pattern(3, 126, 3);
  // The first two samples are 0x800000 and 0x7FFFFF, the 24-bit extremes.
  pcm24[0] = 0x00, pcm24[1] = 0x00, pcm24[2] = 0x80, pcm24[3] = 0xFF, pcm24[4] = 0xFF,
  pcm24[5] = 0x7F;
  cases.push_back({"PCM 24-bit", 1, 24, pcm24});
  Bytes pcm32 = pattern(4, 126, 4);
  // The first two samples are the most negative and most positive 32-bit values.
  pcm32[0] = 0, pcm32[1] = 0, pcm32[2] = 0, pcm32[3] = 0x80;
  pcm32[4] = 0xFF, pcm32[5] = 0xFF, pcm32[6] = 0xFF, pcm32[7] = 0x7F;
  cases.push_back({"PCM 32-bit", 1, 32, pcm32});
  Bytes float32;
  Bytes float64;
  for (int i = 0; i < 126; ++i) {
    // Every third sample is a full-amplitude sine, the others are scaled to 0.37.
    const float v = std::sin(0.1f * i) * (i % 3 == 0 ? 1.0f : 0.37f);
    u32 bits;
    std::memcpy(&bits, &v, 4);
    PutLe32(float32, bits);
    const double d = v;  // a double that a float holds exactly
    u64 bits64;
    std::memcpy(&bits64, &d, 8);
    PutLe32(float64, static_cast<u32>(bits64));
    PutLe32(float64, static_cast<u32>(bits64 >> 32));
  }
  cases.push_back({"Float 32-bit", 3, 32, float32});
  cases.push_back({"Float 64-bit", 3, 64, float64});
  Bytes codes;
  // All 256 codes plus two more make 258 bytes, 129 stereo frames.
  for (int i = 0; i < 256; ++i) codes.push_back(static_cast<u8>(i));
  codes.push_back(0x55);
  codes.push_back(0xD5);
  cases.push_back({"mu-Law", 7, 8, codes});
  cases.push_back({"A-Law", 6, 8, codes});
  return cases;
}

TEST_F(WavWriterTest, EverySampleFormatRoundTripsThroughReaderAndWriter) {
  for (const StoredCase& c : StoredCases()) {
    SCOPED_TRACE(c.subFormat);
    Bytes input = Fmt(c.tag, 2, 22050, c.bits);
    Append(input, Chunk("data", c.data));
    OpenedWav in = OpenWavBytes(Wave(input), "stored-in.wav");
    ASSERT_EQ(in.result, kOk);
    const std::string path = ScratchPath("stored-out.wav");
    // The reader feeds the writer directly, which stores the same sub-format it read.
    ASSERT_EQ(WriteWav(in.reader.get(), path, c.subFormat), kOk);
    const Bytes file = ReadWholeFile(path);
    const std::vector<ChunkInfo> chunks = ListChunks(file);
    const ChunkInfo* data = FindChunk(chunks, "data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->size, c.data.size());
    Bytes out(file.begin() + static_cast<long>(data->offset) + 8,
              file.begin() + static_cast<long>(data->offset) + 8 + data->size);
    if (std::string(c.subFormat) == "mu-Law") {
      // Code 0x7F is the negative zero of mu-law, which expands to the same
      // value as 0xFF; the encoder gives the positive one.
      ASSERT_EQ(out[0x7F], 0xFF);
      // Restores the input byte so the byte-for-byte check below covers the rest.
      out[0x7F] = 0x7F;
    }
    if (std::string(c.subFormat) == "PCM 24-bit") {
      // 24-bit samples are read on the 32-bit scale but written on the 24-bit
      // one; the two mappings differ by up to 0.5 + s / 2^24 steps, so large
      // positive samples may come back one step lower.
      for (size_t i = 0; i + 2 < out.size(); i += 3) {
        // Puts the three bytes in the top of a u32 and shifts right by 8 as signed to sign-extend.
        // For example, bytes 00 00 80 give 0x80000000 >> 8 = -8388608.
        const i32 want = static_cast<i32>((u32{c.data[i]} << 8) | (u32{c.data[i + 1]} << 16) |
                                          (u32{c.data[i + 2]} << 24)) >>
                         8;
        const i32 got = static_cast<i32>((u32{out[i]} << 8) | (u32{out[i + 1]} << 16) |
                                         (u32{out[i + 2]} << 24)) >>
                        8;
        // Only samples above 32768 may come back one step lower; the others must come back
        // exactly, and none may come back higher.
        ASSERT_LE(want - got, want > 32768 ? 1 : 0) << "sample " << i / 3;
        ASSERT_GE(want - got, 0) << "sample " << i / 3;
      }
      continue;
    }
    if (std::string(c.subFormat) == "PCM 32-bit") {
      // The chain's float keeps 24 significant bits, and the 32-bit writer
      // truncates toward zero: a sample comes back within one float step
      // (|s| / 2^24) plus one.
      for (size_t i = 0; i + 3 < out.size(); i += 4) {
        const double want = static_cast<i32>(GetLe32(c.data, i));
        const double got = static_cast<i32>(GetLe32(out, i));
        // For want = 2147483647 the allowed error is 1 + 2147483647 / 16777216 ≈ 129.
        ASSERT_LE(std::fabs(got - want), 1.0 + std::fabs(want) / 16777216.0) << "sample " << i / 4;
      }
      continue;
    }
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], c.data[i]) << "byte " << i;
    }
  }
}

TEST_F(WavWriterTest, RefusesAnUnknownSubFormatBeforeWritingAnything) {
  // Names must match exactly: a trailing space or lower case is refused like an unknown format.
  for (const char* name : {"PCM 16-bit ", "pcm 16-bit", "ADPCM"}) {
    ArraySource source(Ramp(1, 4), 8000);
    const std::string path = ScratchPath("refused.wav");
    EXPECT_EQ(WriteWav(&source, path, name), kUnsupportedDataFormat) << name;
    // The file exists but holds nothing, since refusal comes before any header is written.
    EXPECT_TRUE(ReadWholeFile(path).empty()) << name;
  }
}

// The entry's sample format decides what is stored, never its name: a name
// that says another format, or none, changes nothing, and an entry without a
// sample format is refused whatever its name.
TEST_F(WavWriterTest, StoresTheSampleFormatOfTheEntryWhateverItsName) {
  // The "PCM 8-bit" entry has no sample format, so using it must fail despite a known name.
  const SubFormat entries[] = {{"Studio master", 0, kNoQuality, SampleFormat::kPcm24},
                               {"PCM 16-bit", 0, kNoQuality, SampleFormat::kFloat32},
                               {"Telephone", 0, kNoQuality, SampleFormat::kALaw},
                               {"PCM 8-bit"},
                               {}};
  const FileFormatDesc desc = WavFormatDesc().WithSubFormats(entries);
  struct Case {
    const char* name;
    ResultCode result;
    u16 tag;
    u32 bytesPerSample;
    const char* readBack;
  } cases[] = {
      {"Studio master", kOk, 1, 3, "PCM 24-bit"},
      {"PCM 16-bit", kOk, 3, 4, "Float 32-bit"},
      {"Telephone", kOk, 6, 1, "A-Law"},
      {"PCM 8-bit", kUnsupportedDataFormat, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArraySource source(Ramp(2, 40), 8000);
    const std::string path = ScratchPath("entry.wav");
    ASSERT_EQ(RunWriter(&source, path, c.name, desc), c.result);
    const Bytes file = ReadWholeFile(path);
    if (c.readBack == nullptr) {
      EXPECT_TRUE(file.empty());
      continue;
    }
    EXPECT_EQ(GetLe16(file, 20), c.tag);
    EXPECT_EQ(GetLe16(file, 34), 8 * c.bytesPerSample);
    // 40 stereo frames are 80 samples.
    EXPECT_EQ(FindChunk(ListChunks(file), "data")->size, 80 * c.bytesPerSample);
    OpenedWav back = OpenWavBytes(file, "entry-back.wav");
    ASSERT_EQ(back.result, kOk);
    EXPECT_STREQ(back.reader->sampleFormat, c.readBack);
    EXPECT_EQ(back.reader->frames, 40u);
  }
}

TEST_F(WavWriterTest, WithoutUpstreamTheRunIsAnInvalidSequence) {
  const std::string path = ScratchPath("alone.wav");
  const platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  std::unique_ptr<Sink> writer(
      OpenWavWriter(file, path.c_str(), WriterSettings(), &WavFormatDesc()));
  // No source was connected, so the run fails with kInvalidSequence.
  EXPECT_EQ(writer->Run(), kInvalidSequence);
}

}  // namespace
}  // namespace audio::test
