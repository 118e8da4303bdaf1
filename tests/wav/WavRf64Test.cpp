// RF64, the WAVE form for more than 4 GiB: the reader takes every size from
// the ds64 chunk, the writer chooses the form when the announced length needs
// it. Files beyond 4 GiB are sparse: only their headers and tails take disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "WavFixtures.h"
#include "support/RoundingQuantizerTest.h"

namespace audio::test {
namespace {

using TableEntry = std::pair<std::string, u64>;

// Builds a ds64 body from three 64-bit little-endian sizes (RIFF, data, sample count), then the
// table length, then one entry per table item as a four-byte chunk id and its 64-bit size. Without
// a table the body is 8 + 8 + 8 + 4 = 28 bytes.
Bytes Ds64Body(u64 riffSize, u64 dataSize, u64 sampleCount,
               const std::vector<TableEntry>& table = {}, u32 tableLength = 0xFFFFFFFFu) {
  Bytes b;
  PutLe64(b, riffSize);
  PutLe64(b, dataSize);
  PutLe64(b, sampleCount);
  // The default 0xFFFFFFFF means "count the table". Any other value is written as given, so a test
  // can announce more entries than the body holds.
  PutLe32(b, tableLength != 0xFFFFFFFFu ? tableLength : static_cast<u32>(table.size()));
  for (const TableEntry& entry : table) {
    PutText(b, entry.first);
    PutLe64(b, entry.second);
  }
  return b;
}

// "RF64", the deferring size, "WAVE" and the chunks as given.
Bytes Rf64(const Bytes& chunks) {
  Bytes b;
  PutText(b, "RF64");
  PutLe32(b, 0xFFFFFFFFu);
  PutText(b, "WAVE");
  Append(b, chunks);
  return b;
}

// An RF64 file whose ds64 chunk comes first and whose RIFF size is the file's.
Bytes Rf64WithDs64(u64 dataSize, u64 sampleCount, const Bytes& chunks,
                   const std::vector<TableEntry>& table = {}) {
  // The ds64 body is the same length whatever its values. A first build with zero sizes therefore
  // measures the file, and the second build stores that length minus the 8 bytes of the RF64 id
  // and size field as the RIFF size.
  const Bytes probe = Rf64(Join({Chunk("ds64", Ds64Body(0, 0, 0, table)), chunks}));
  return Rf64(
      Join({Chunk("ds64", Ds64Body(probe.size() - 8, dataSize, sampleCount, table)), chunks}));
}

TEST(WavRf64Reader, TakesEverySizeFromDs64) {
  // The body is six bytes, "Long" and two NULs. That is even, so no pad byte follows.
  const Bytes info = List("LIST", "INFO", Chunk("INAM", {'L', 'o', 'n', 'g', 0, 0}));
  // Six 16-bit samples make 12 bytes: 3 frames under the stereo fmt most cases use.
  const Bytes samples = Pcm16({1, -1, 2, -2, 3, -3});
  // Each frame count follows from the size the reader must trust. In the second case the ds64 data
  // size 8 gives 8 / 4 = 2 stereo frames, although the 32-bit size says 12. In the mono float
  // cases a sample count of 2 gives 2 frames. A sample count of 2^33 is passed over, and the data
  // size gives 12 / 4 = 3.
  struct Case {
    const char* what;
    Bytes file;
    u32 frames;
    std::string title;
  } cases[] = {
      // The data size ends the samples before the INFO list behind them.
      {"deferring data size",
       Rf64WithDs64(12, 6,
                    Join({Fmt(1, 2, 8000, 16), RawChunk("data", 0xFFFFFFFFu, samples), info})),
       3, "Long"},
      {"ds64 wins over a 32-bit data size",
       Rf64WithDs64(8, 0, Join({Fmt(1, 2, 8000, 16), RawChunk("data", 12, samples)})), 2,
       "fixture"},
      {"ds64 data size 0 covers the rest of the file",
       Rf64WithDs64(0, 0, Join({Fmt(1, 2, 8000, 16), RawChunk("data", 0xFFFFFFFFu, samples)})), 3,
       "fixture"},
      {"a fact count that defers takes the sample count",
       Rf64WithDs64(12, 2,
                    Join({Fmt(3, 1, 8000, 32), Chunk("fact", {0xFF, 0xFF, 0xFF, 0xFF}),
                          RawChunk("data", 0xFFFFFFFFu, samples)})),
       2, "fixture"},
      {"a sample count too large for a stream leaves the data size to decide",
       Rf64WithDs64(12, u64{1} << 33,
                    Join({Fmt(3, 1, 8000, 32), Chunk("fact", {0xFF, 0xFF, 0xFF, 0xFF}),
                          RawChunk("data", 0xFFFFFFFFu, samples)})),
       3, "fixture"},
      {"a chunk that defers to the table",
       Rf64WithDs64(12, 6,
                    Join({RawChunk("bext", 0xFFFFFFFFu, Bytes(10, 'b')), Fmt(1, 2, 8000, 16),
                          RawChunk("data", 0xFFFFFFFFu, samples)}),
                    {{"bext", 10}}),
       3, "fixture"},
      {"a table entry does not override a 32-bit size",
       Rf64WithDs64(12, 6,
                    Join({Fmt(1, 2, 8000, 16), RawChunk("data", 0xFFFFFFFFu, samples),
                          RawChunk("INAM", 4, {'I', 'n', 'f', 0})}),
                    {{"INAM", 100}}),
       3, "Inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedWav wav = OpenWavBytes(c.file);
    ASSERT_EQ(wav.result, kOk) << ResultMessage(wav.result);
    EXPECT_EQ(wav.reader->frames, c.frames);
    // "Long" shows the INFO list was found past a data chunk whose size came from ds64. Cases
    // without an INAM entry expect "fixture", the stem of the scratch name OpenWavBytes uses by
    // default.
    EXPECT_EQ(TagText(wav.reader.get(), kTagTitle), c.title);
    CollectingSink sink;
    // Draining checks that the delivered stream stops at the frame count the reader announced, not
    // at the end of the file.
    ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
    EXPECT_EQ(sink.frames(), c.frames);
  }
}

TEST(WavRf64Reader, DeliversTheSamplesOfAnRf64File) {
  // A data size of 12 bytes of stereo 16-bit is 3 frames, matching the sample count 3.
  OpenedWav wav = OpenWavBytes(Rf64WithDs64(
      12, 3,
      Join({Fmt(1, 2, 8000, 16),
            RawChunk("data", 0xFFFFFFFFu, Pcm16({16384, -16384, 0, 32767, -32768, 1}))})));
  ASSERT_EQ(wav.result, kOk);
  EXPECT_STREQ(wav.reader->sampleFormat, "PCM 16-bit");
  CollectingSink sink;
  ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
  ASSERT_EQ(sink.samples.size(), 2u);
  // Maps a 16-bit value onto [-1, 1] by a half-step shift. For example, -32768 gives -32767.5 /
  // 32767.5 = -1 and 32767 gives exactly 1.
  const auto value = [](int s) { return static_cast<float>((s + 0.5) / 32767.5); };
  // The interleaved samples split by channel: even positions go to the left channel, odd positions
  // to the right.
  const int expected[2][3] = {{16384, 0, -32768}, {-16384, 32767, 1}};
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(sink.samples[c].size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sink.samples[c][i], value(expected[c][i]), 1e-6);
  }
}

TEST(WavRf64Reader, RefusesAnRf64FileWithoutAValidDs64) {
  const Bytes chunks = Join({Fmt(1, 1, 8000, 16), Chunk("data", Pcm16({1, 2}))});
  Bytes shortDs64 = Ds64Body(100, 4, 2);
  // The body needs 28 bytes. Twenty keep the RIFF and data sizes and half of the sample count, but
  // drop the rest of it and the table length.
  shortDs64.resize(20);
  // Each file breaks one requirement: a ds64 chunk that exists, comes first, holds all its fields
  // and lies wholly in the file, inside a WAVE form.
  struct Case {
    const char* what;
    Bytes file;
    ResultCode open;
  } cases[] = {
      {"no ds64", Rf64(chunks), kInvalidFile},
      {"ds64 behind fmt", Rf64(Join({chunks, Chunk("ds64", Ds64Body(100, 4, 2))})), kInvalidFile},
      {"ds64 shorter than its fields", Rf64(Join({Chunk("ds64", shortDs64), chunks})),
       kInvalidFile},
      {"cut in the ds64 chunk", Rf64(RawChunk("ds64", 28, Bytes(10, 0))), kInvalidFile},
      {"nothing after the form", Rf64({}), kInvalidFile},
      {"another form type",
       List("RF64", "AVI ", Join({Chunk("ds64", Ds64Body(100, 4, 2)), chunks})), kInvalidFile},
      // Only the outermost chunk may be RF64: one inside is skipped.
      {"RF64 inside RIFF", Wave(Rf64WithDs64(4, 2, chunks)), kInvalidFile},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so every case is checked even after one fails.
    EXPECT_EQ(OpenWavBytes(c.file).result, c.open) << c.what;
  }
}

TEST(WavRf64Reader, ReadsOnlyTheTableEntriesInsideTheChunk) {
  // The table claims 1000 entries and holds one; the one is used.
  const Bytes tail = Join({RawChunk("bext", 0xFFFFFFFFu, Bytes(6, 'b')), Fmt(1, 1, 8000, 16),
                           Chunk("data", Pcm16({5, 6, 7}))});
  // Announces 1000 entries while the body ends after one. The RIFF size starts at zero and is
  // filled in by the second build below, since the body length does not change.
  const Bytes ds64 = Ds64Body(0, 6, 0, {{"bext", 6}}, 1000);
  Bytes file = Rf64(Join({Chunk("ds64", ds64), tail}));
  const Bytes riff = Ds64Body(file.size() - 8, 6, 0, {{"bext", 6}}, 1000);
  file = Rf64(Join({Chunk("ds64", riff), tail}));
  OpenedWav wav = OpenWavBytes(file);
  ASSERT_EQ(wav.result, kOk);
  // The bext chunk defers its size to the one table entry, 6 bytes. The data chunk's 32-bit size 6
  // gives 3 mono 16-bit frames.
  EXPECT_EQ(wav.reader->frames, 3u);
}

// A file of `size` bytes whose first bytes are `head` and whose last bytes
// are `tail`; what lies between is a hole that takes no disk.
void WriteSparseFile(const std::string& path, const Bytes& head, u64 size, const Bytes& tail) {
  // Writes the head, seeks to size minus the tail length, then writes the tail, leaving the gap
  // between them unwritten.
  platform::ScopedFile file(platform::CreateFileForWriting(path.c_str()));
  ASSERT_TRUE(file.IsOpen());
  u32 written = 0;
  ASSERT_TRUE(
      platform::FileWrite(file.Get(), head.data(), static_cast<u32>(head.size()), &written));
  // FileSeek returns the new position. Comparing it with the target confirms that the seek went
  // past the end of what was written.
  ASSERT_EQ(platform::FileSeek(file.Get(), static_cast<i64>(size - tail.size()),
                               platform::SeekOrigin::kBegin),
            static_cast<i64>(size - tail.size()));
  ASSERT_TRUE(
      platform::FileWrite(file.Get(), tail.data(), static_cast<u32>(tail.size()), &written));
  // The file size must come out exactly at `size`, so the tail ends the file.
  ASSERT_EQ(platform::FileSize(file.Get()), static_cast<i64>(size));
}

TEST(WavRf64Reader, ReachesChunksAndSamplesBeyondFourGibibytes) {
  // Stereo 32-bit float, 5 GiB of samples whose last frame is (0.25, -0.5),
  // then an INFO list.
  constexpr u64 kDataBytes = u64{5} << 30;
  // 5 GiB divided by 8-byte stereo float frames is 671088640 frames.
  constexpr u32 kFrames = static_cast<u32>(kDataBytes / 8);
  const Bytes fmtAndDataHeader = Join({Fmt(3, 2, 48000, 32), RawChunk("data", 0xFFFFFFFFu, {})});
  Bytes lastFrame(8);
  const float last[2] = {0.25f, -0.5f};
  std::memcpy(lastFrame.data(), last, 8);
  const Bytes tail = Join(
      {lastFrame, List("LIST", "INFO", Chunk("INAM", {'F', 'a', 'r', ' ', 'o', 'u', 't', 0}))});
  // 12 bytes for "RF64", the size field and "WAVE", 8 for the ds64 chunk header, then its body,
  // the fmt chunk and the empty data header.
  const u64 headBytes = 12 + 8 + kDs64Bytes + fmtAndDataHeader.size();
  // The last frame is the final 8 bytes of sample data. The tail therefore starts 8 bytes before
  // the data ends: its first 8 bytes complete the samples and the INFO list follows.
  const u64 size = headBytes + kDataBytes - lastFrame.size() + tail.size();
  const Bytes head =
      Rf64(Join({Chunk("ds64", Ds64Body(size - 8, kDataBytes, 0)), fmtAndDataHeader}));
  // Confirms that kDs64Bytes matches the ds64 chunk actually built, so the computed offsets hold.
  ASSERT_EQ(head.size(), headBytes);
  const std::string path = ScratchPath("sparse-rf64.wav");
  WriteSparseFile(path, head, size, tail);

  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  std::unique_ptr<WavReader> reader(
      static_cast<WavReader*>(OpenWavReader(file, path.c_str(), &WavFormatDesc())));
  ASSERT_EQ(reader->Open(), kOk);
  EXPECT_EQ(reader->frames, kFrames);
  // The INFO list lies beyond 5 GiB, so finding the title shows chunk offsets past 32 bits are
  // followed.
  EXPECT_EQ(TagText(reader.get(), kTagTitle), "Far out");
  // The last two frames: a hole of zeros, then the frame written at the end.
  EXPECT_EQ(reader->Seek(kFrames - 2), kFrames - 2);
  CollectingSink sink;
  ASSERT_EQ(Drain(reader.get(), &sink), kOk);
  ASSERT_EQ(sink.samples.size(), 2u);
  EXPECT_EQ(sink.samples[0], (std::vector<float>{0.0f, 0.25f}));
  EXPECT_EQ(sink.samples[1], (std::vector<float>{0.0f, -0.5f}));
  reader.reset();
  std::remove(path.c_str());
}

TEST(WavRf64Reader, RefusesMoreFramesThanAStreamCanAnnounce) {
  // 8-bit mono: one frame per byte, 2^31 of them.
  constexpr u64 kDataBytes = u64{1} << 31;
  const Bytes fmtAndDataHeader = Join({Fmt(1, 1, 8000, 8), RawChunk("data", 0xFFFFFFFFu, {})});
  const u64 size = 12 + 8 + kDs64Bytes + fmtAndDataHeader.size() + kDataBytes;
  const Bytes head =
      Rf64(Join({Chunk("ds64", Ds64Body(size - 8, kDataBytes, 0)), fmtAndDataHeader}));
  const std::string path = ScratchPath("sparse-frames.wav");
  // The single tail byte is the last sample, so the file is exactly its header plus 2^31 bytes.
  WriteSparseFile(path, head, size, Bytes(1, 0x80));
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  std::unique_ptr<WavReader> reader(
      static_cast<WavReader*>(OpenWavReader(file, path.c_str(), &WavFormatDesc())));
  // The open is refused here, while the 671088640 frames of the 5 GiB file are accepted.
  EXPECT_EQ(reader->Open(), kUnsupportedDataFormat);
  reader.reset();
  std::remove(path.c_str());
}

class WavRf64Writer : public RoundingQuantizerTest {};

// A source that announces `announced` frames and delivers its samples.
class AnnouncingSource : public ArraySource {
 public:
  AnnouncingSource(Planar samples, u32 sampleRate, u32 announced)
      : ArraySource(std::move(samples), sampleRate) {
    // Assigned after ArraySource is constructed, so the writer sees the announced count while the
    // delivered samples stay those given.
    frames = announced;
  }
};

// Where the samples begin: just behind the first "data" header.
size_t DataHeaderEnd(const Bytes& file) {
  // Finds the first "data" id; the added 8 skips the id and the size field.
  const char kId[] = "data";
  return static_cast<size_t>(std::search(file.begin(), file.end(), kId, kId + 4) - file.begin()) +
         8;
}

Planar Ramp(u32 channels, u32 count) {
  return LinearRamp(channels, count, -0.75f, 1.5f, 0.125f);
}

TEST_F(WavRf64Writer, ChoosesRf64ExactlyWhenTheAnnouncedLengthNeedsIt) {
  // Stereo 16-bit, no tags: the RIFF size is 4 + fmt 24 + data 8 + INFO 32
  // (ISFT) + the sample bytes; this many frames of 4 bytes is the most that
  // keeps it within 32 bits.
  constexpr u32 kLargestRiff = (0xFFFFFFFFu - 4 - 24 - 8 - 32) / 4;
  // The 96 kHz case announces 96000 × 2880 s = 276480000 frames of 16 bytes, 4423680000 bytes. Its
  // source actually runs at 44100 Hz; only the announced count drives the choice.
  struct Case {
    const char* what;
    const char* subFormat;
    u32 announced;
    bool rf64;
  } cases[] = {
      {"just fits", "PCM 16-bit", kLargestRiff, false},
      {"one frame more", "PCM 16-bit", kLargestRiff + 1, true},
      {"unknown length", "Float 64-bit", kUnknownLength, false},
      {"96 kHz doubles for 48 minutes", "Float 64-bit", 276480000, true},
      {"short", "Float 32-bit", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every source delivers only 101 frames, whatever it announces. Reading back 101 shows the
    // sizes were patched to what was written.
    AnnouncingSource source(Ramp(2, 101), 44100, c.announced);
    const std::string path = ScratchPath("announced.wav");
    ASSERT_EQ(WriteWav(&source, path, c.subFormat), kOk);
    const Bytes file = ReadWholeFile(path);
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.rf64 ? "RF64" : "RIFF");
    OpenedWav wav = OpenWavBytes(file, "announced-read.wav");
    ASSERT_EQ(wav.result, kOk);
    EXPECT_EQ(wav.reader->frames, 101u);
  }
}

TEST_F(WavRf64Writer, WritesDs64FirstAndPatchesItsSizes) {
  // 2^30 announced frames of 3 float32 channels take 12 × 2^30 bytes, beyond 32 bits.
  AnnouncingSource source(Ramp(3, 101), 8000, 0x40000000u);
  source.SetTag(kTagArtist, "Someone", -1);
  const std::string path = ScratchPath("rf64.wav");
  ASSERT_EQ(WriteWav(&source, path, "Float 32-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  ASSERT_GE(file.size(), 48u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RF64");
  EXPECT_EQ(GetLe32(file, 4), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "WAVE");
  // The chunks up to the data header; its size defers to ds64.
  const std::vector<ChunkInfo> chunks = ListChunks(file, 12, DataHeaderEnd(file));
  ASSERT_EQ(ChunkIds(chunks), "ds64|fmt |fact|data");
  EXPECT_EQ(chunks[0].size, 28u);
  // The ds64 body starts at 20, after the 12-byte form header and the 8-byte chunk header. Its
  // fields sit at 20, 28, 36 and 44.
  EXPECT_EQ(GetLe64(file, 20), file.size() - 8);  // RIFF size
  EXPECT_EQ(GetLe64(file, 28), 101u * 12);        // data size
  EXPECT_EQ(GetLe64(file, 36), 101u);             // sample count
  EXPECT_EQ(GetLe32(file, 44), 0u);               // table length
  // chunks[2] is the fact chunk; it holds the frames written, not the 2^30 announced.
  EXPECT_EQ(GetLe32(file, chunks[2].offset + 8), 101u);
  // The list behind the samples follows them.
  EXPECT_EQ(chunks[3].size, 0xFFFFFFFFu);
  // The list starts right after 101 × 12 = 1212 sample bytes. That is even, so no pad byte
  // precedes it.
  const std::vector<ChunkInfo> behind = ListChunks(file, chunks[3].offset + 8 + 101 * 12);
  ASSERT_EQ(ChunkIds(behind), "LIST");
  EXPECT_EQ(std::string(file.begin() + static_cast<long>(behind[0].offset) + 8,
                        file.begin() + static_cast<long>(behind[0].offset) + 12),
            "INFO");

  OpenedWav wav = OpenWavBytes(file, "rf64-read.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_STREQ(wav.reader->sampleFormat, "Float 32-bit");
  EXPECT_EQ(TagText(wav.reader.get(), kTagArtist), "Someone");
  CollectingSink sink;
  ASSERT_EQ(Drain(wav.reader.get(), &sink), kOk);
  EXPECT_EQ(sink.samples, Ramp(3, 101));
}

TEST_F(WavRf64Writer, OddSampleBytesGetAPadByteAndTheirExactSize) {
  // 4294967280 announced one-byte frames plus the header exceed 32 bits. PCM gets no fact chunk,
  // hence ds64, fmt and data only.
  AnnouncingSource source(Ramp(1, 7), 8000, 0xFFFFFFF0u);
  const std::string path = ScratchPath("rf64-odd.wav");
  ASSERT_EQ(WriteWav(&source, path, "PCM 8-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  const std::vector<ChunkInfo> chunks = ListChunks(file, 12, DataHeaderEnd(file));
  ASSERT_EQ(ChunkIds(chunks), "ds64|fmt |data");
  // The ds64 data size is the exact 7, not the padded 8.
  EXPECT_EQ(GetLe64(file, 28), 7u);
  EXPECT_EQ(file[chunks[2].offset + 8 + 7], 0);  // the pad byte
  // The list begins 8 + 7 + 1 bytes past the data header's start: header, samples and pad byte.
  EXPECT_EQ(std::string(file.begin() + static_cast<long>(chunks[2].offset) + 16,
                        file.begin() + static_cast<long>(chunks[2].offset) + 20),
            "LIST");
  OpenedWav wav = OpenWavBytes(file, "rf64-odd-read.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 7u);
}

}  // namespace
}  // namespace audio::test
