// Damaged and hostile WAVE files: each gives a clear code or a bounded
// result, never a crash, a hang or an allocation the file does not back.
#include <gtest/gtest.h>

#include "WavFixtures.h"

namespace audio::test {
namespace {

// A subformat GUID no reader knows: the PCM one with its first byte dropped.
constexpr u8 kUnknownGuid[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71, 0x00};

// Keeps the first `length` bytes; every caller passes less than the size, so resize only shortens
// here.
Bytes Truncated(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// LIST INFO nested `depth` times around one INAM, built in one pass.
Bytes DeepLists(int depth) {
  // An 8-byte body needs no pad byte, so the INAM chunk takes exactly 16 bytes.
  const Bytes inner = Chunk("INAM", {'n', 'e', 's', 't', 'e', 'd', 0, 0});
  Bytes b;
  // Each level adds 12 bytes: the "LIST" id, its size field and the "INFO" form type.
  b.reserve(static_cast<size_t>(depth) * 12 + inner.size());
  for (int i = 0; i < depth; ++i) {
    PutText(b, "LIST");
    // A level's size counts its own "INFO", 12 bytes for each deeper level and the INAM chunk.
    // With depth 3, the outer level gets 4 + 24 + 16 = 44 and the innermost gets 4 + 0 + 16 = 20,
    // which holds just "INFO" and INAM.
    PutLe32(b, static_cast<u32>(4 + (depth - i - 1) * 12 + inner.size()));
    PutText(b, "INFO");
  }
  Append(b, inner);
  return b;
}

// One damaged file, the code that opening it must give, and the frame count that the reader and a
// full drain must both report when the open succeeds.
struct BadCase {
  const char* what;
  Bytes file;
  ResultCode open;
  u32 frames;  // when open succeeds
};

std::vector<BadCase> BadCases() {
  const Bytes good = SimpleWave();
  const Bytes fmt16 = Fmt(1, 1, 8000, 16);
  const Bytes data4 = Chunk("data", Pcm16({1, 2, 3, 4}));
  // The size field says 28 and the body then fills exactly that: a 4-byte count and one 24-byte
  // cue point.
  Bytes hugeCue = RawChunk("cue ", 28, {});
  PutLe32(hugeCue, 0xFFFFFFFFu);  // claims 4 billion points, holds one
  Append(hugeCue, Bytes(24, 0));
  // Byte 8 starts the body, and 4 bytes later, past the count, lies the first point's identifier;
  // it is set to 1 so that the labl with identifier 1 below matches it.
  hugeCue[8 + 4] = 1;  // identifier 1
  // The good file is 52 bytes: 12 of RIFF header, 24 of fmt chunk and 16 of data chunk. A cut at
  // 12 + 24 + 5 stops inside the data header, which gives kNoAudioData. Dropping 3 bytes leaves 5
  // sample bytes, which make 2 whole frames. With 1000 channels a frame takes 2000 bytes, so 4000
  // bytes make 2 frames. In the cut fact case the 6 mu-law bytes give 6 frames; the fact chunk
  // promises 4 bytes but holds 1, and it is not taken.
  return {
      {"empty file", {}, kInvalidFile, 0},
      {"only RIFF", Truncated(good, 4), kInvalidFile, 0},
      {"header without fmt", Truncated(good, 12), kInvalidFile, 0},
      {"cut inside fmt", Truncated(good, 12 + 8 + 10), kInvalidFile, 0},
      {"cut inside a chunk header", Truncated(good, 12 + 24 + 5), kNoAudioData, 0},
      {"cut inside the samples", Truncated(good, good.size() - 3), kOk, 2},
      {"fmt without data", Wave(fmt16), kNoAudioData, 0},
      {"data before fmt", Wave(Join({data4, fmt16})), kInvalidFile, 0},
      {"zero channels", Wave(Join({Fmt(1, 0, 8000, 16), data4})), kInvalidFile, 0},
      {"zero bits", Wave(Join({Fmt(1, 1, 8000, 0), data4})), kInvalidFile, 0},
      {"zero bits float", Wave(Join({Fmt(3, 1, 8000, 0), data4})), kInvalidFile, 0},
      {"zero rate", Wave(Join({Fmt(1, 1, 0, 16), data4})), kInvalidFile, 0},
      {"rate 2^31", Wave(Join({Fmt(1, 1, 0x80000000u, 16), data4})), kInvalidFile, 0},
      {"rate 0xFFFFFFFF", Wave(Join({Fmt(1, 1, 0xFFFFFFFFu, 16), data4})), kInvalidFile, 0},
      {"rate 0xFFFFFFFF float", Wave(Join({Fmt(3, 1, 0xFFFFFFFFu, 32), data4})), kInvalidFile, 0},
      {"rate 2^31 - 1, the highest", Wave(Join({Fmt(1, 1, 0x7FFFFFFFu, 16), data4})), kOk, 4},
      {"65535 channels", Wave(Join({Fmt(1, 0xFFFF, 8000, 16), data4})), kUnsupportedChannelFormat,
       0},
      {"1001 channels", Wave(Join({Fmt(1, 1001, 8000, 16), data4})), kUnsupportedChannelFormat, 0},
      {"65535 channels extensible",
       Wave(Join({Chunk("fmt ", ExtensibleFmtBody(0xFFFF, 8000, 16, 16, 4, kPcmGuid)), data4})),
       kUnsupportedChannelFormat, 0},
      {"1000 channels, the most",
       Wave(Join({Fmt(1, 1000, 8000, 16), Chunk("data", Bytes(4000, 0))})), kOk, 2},
      // PCM frames have a fixed size: the data chunk rules over a fact count
      // that claims more, in either order, but a smaller count still holds.
      {"PCM fact claims 0xFFFFFFFF frames",
       Wave(Join({fmt16, Chunk("fact", {0xFF, 0xFF, 0xFF, 0xFF}), data4})), kOk, 4},
      {"PCM fact claims 5 of 4 frames after the data",
       Wave(Join({fmt16, data4, Chunk("fact", {5, 0, 0, 0})})), kOk, 4},
      {"PCM fact claims the unknown length",
       Wave(Join({fmt16, data4, Chunk("fact", {0xFF, 0xFF, 0xFF, 0x7F})})), kOk, 4},
      {"extensible PCM fact claims more",
       Wave(Join({Chunk("fmt ", ExtensibleFmtBody(1, 8000, 16, 16, 4, kPcmGuid)),
                  Chunk("fact", {0xFF, 0xFF, 0xFF, 0xFF}), data4})),
       kOk, 4},
      {"PCM fact claims fewer", Wave(Join({fmt16, Chunk("fact", {3, 0, 0, 0}), data4})), kOk, 3},
      {"zero channels mu-law", Wave(Join({Fmt(7, 0, 8000, 8), data4})), kInvalidFile, 0},
      {"40-bit PCM", Wave(Join({Fmt(1, 1, 8000, 40), data4})), kUnsupportedDataFormat, 0},
      {"128-bit float", Wave(Join({Fmt(3, 1, 8000, 128), data4})), kUnsupportedDataFormat, 0},
      {"ADPCM tag", Wave(Join({Fmt(2, 1, 8000, 4), data4})), kUnsupportedCompression, 0},
      {"MPEG tag", Wave(Join({Fmt(0x55, 1, 8000, 0), data4})), kUnsupportedCompression, 0},
      {"extensible unknown GUID",
       Wave(Join({Chunk("fmt ", ExtensibleFmtBody(1, 8000, 16, 16, 4, kUnknownGuid)), data4})),
       kUnsupportedCompression, 0},
      {"extensible too short",
       Wave(Join(
           {Chunk("fmt ", Truncated(ExtensibleFmtBody(1, 8000, 16, 16, 4, kPcmGuid), 18)), data4})),
       kInvalidFile, 0},
      {"extensible 48-bit",
       Wave(Join({Chunk("fmt ", ExtensibleFmtBody(1, 8000, 48, 48, 4, kPcmGuid)), data4})),
       kUnsupportedDataFormat, 0},
      {"fmt shorter than its fields",
       Wave(Join({Chunk("fmt ", Truncated(FmtBody(1, 1, 8000, 16), 14)), data4})), kInvalidFile, 0},
      {"data size 0xFFFFFFFF", Wave(Join({fmt16, RawChunk("data", 0xFFFFFFFFu, Pcm16({1, 2, 3}))})),
       kOk, 3},
      {"RIFF size 0xFFFFFFFF",
       Join({RawChunk("RIFF", 0xFFFFFFFFu, {'W', 'A', 'V', 'E'}), fmt16, data4}), kOk, 4},
      {"cue count beyond the chunk",
       SimpleWave(Join({hugeCue, List("LIST", "adtl", Chunk("labl", {1, 0, 0, 0, 'x', 0}))})), kOk,
       4},
      {"cue size beyond the file", SimpleWave(RawChunk("cue ", 0xFFFFFFF0u, {3, 0, 0, 0})), kOk, 4},
      {"labl size beyond the file",
       SimpleWave(Join({hugeCue, RawChunk("labl", 0xFFFFFFF0u, {1, 0, 0, 0, 'a', 'b'})})), kOk, 4},
      {"labl shorter than its identifier", SimpleWave(RawChunk("labl", 2, {1, 0})), kOk, 4},
      {"INFO size beyond the file", SimpleWave(RawChunk("INAM", 0xFFFFFFF0u, {'a', 'b', 'c'})), kOk,
       4},
      {"smpl cut short", SimpleWave(RawChunk("smpl", 60, {1, 2, 3})), kOk, 4},
      {"rgad cut short", SimpleWave(RawChunk("rgad", 8, {1, 2})), kOk, 4},
      {"fact cut short",
       Join({RawChunk("RIFF", 0xFFFFFFFFu, {'W', 'A', 'V', 'E'}), Fmt(7, 1, 8000, 8),
             Chunk("data", Bytes(6, 0xFF)), RawChunk("fact", 4, {9})}),
       kOk, 6},
      {"lists nested 100000 deep", SimpleWave(DeepLists(100000)), kOk, 4},
      {"chunks of size 0 to the end", SimpleWave(Bytes(4000, 0)), kOk, 4},
  };
}

// ASSERT_EQ inside the loop ends the whole test at the first case whose open code differs, since
// the checks after it need a reader.
TEST(WavBadInput, EachCaseGivesAClearCodeAndNoCrash) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.what);
    OpenedWav wav = OpenWavBytes(c.file, "bad.wav");
    ASSERT_EQ(wav.result, c.open) << ResultMessage(wav.result);
    // A failed open leaves no reader, so only the code is checked.
    if (Failed(c.open)) continue;
    EXPECT_EQ(wav.reader->frames, c.frames);
    CollectingSink sink;
    // A full drain must succeed and yield exactly the frames the reader announced, so a bounded
    // result is checked end to end and not only at open.
    EXPECT_EQ(Drain(wav.reader.get(), &sink), kOk);
    EXPECT_EQ(sink.frames(), c.frames);
  }
}

TEST(WavBadInput, ANestedTitleIsReadWithinTheDepthLimitOnly) {
  // Three levels are within the reader's nesting limit, so the innermost INAM sets the title.
  OpenedWav shallow = OpenWavBytes(SimpleWave(DeepLists(3)), "shallow.wav");
  ASSERT_EQ(shallow.result, kOk);
  EXPECT_EQ(TagText(shallow.reader.get(), kTagTitle), "nested");
  // Too deep to be walked: the title stays the file name.
  OpenedWav deep = OpenWavBytes(SimpleWave(DeepLists(100000)), "deep.wav");
  ASSERT_EQ(deep.result, kOk);
  // The expected title is the file name "deep.wav" without its extension.
  EXPECT_EQ(TagText(deep.reader.get(), kTagTitle), "deep");
}

// Two 16-bit channels need 4 bytes a frame, so 3 data bytes make 0 frames. The open still
// succeeds, and the missing audio is only reported when the reader is drained.
TEST(WavBadInput, TheStartOfAReaderWithoutFramesReportsNoAudioData) {
  Bytes chunks = Fmt(1, 2, 8000, 16);
  Append(chunks, Chunk("data", {1, 2, 3}));  // less than one frame
  OpenedWav wav = OpenWavBytes(Wave(chunks), "short.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(wav.reader->frames, 0u);
  CollectingSink sink;
  EXPECT_EQ(Drain(wav.reader.get(), &sink), kNoAudioData);
}

// A cue chunk built by hand: size 28, count 1, identifier 1, position 0, "data", chunk start 0,
// block start 0 and sample offset 42. The expected tag shows that the cue list takes its offset
// from the last field (42), not from the position (0).
TEST(WavBadInput, TheCueListOfALabelWithoutTextIsAnEmptyLabel) {
  Bytes extra;
  PutText(extra, "cue ");
  PutLe32(extra, 28);
  PutLe32(extra, 1);
  PutLe32(extra, 1);
  PutLe32(extra, 0);
  PutText(extra, "data");
  PutLe32(extra, 0);
  PutLe32(extra, 0);
  PutLe32(extra, 42);
  // This labl body holds only the identifier 1 and no text, which yields the empty quotes.
  Append(extra, List("LIST", "adtl", Chunk("labl", {1, 0, 0, 0})));
  OpenedWav wav = OpenWavBytes(SimpleWave(extra), "empty-label.wav");
  ASSERT_EQ(wav.result, kOk);
  EXPECT_EQ(TagText(wav.reader.get(), kTagCueList), "42=\"\"");
}

}  // namespace
}  // namespace audio::test
