// AU files: the four magics, both byte orders, every encoding, the
// annotation, unknown sizes, the writer's header, and bad headers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AuFixtures.h"
#include "core/FormatRegistry.h"
#include "core/Quantizer.h"
#include "core/SampleFormat.h"
#include "support/RoundingQuantizerTest.h"

namespace audio::test {
namespace {

// Each head is copied into a zeroed buffer of kProbeHeadSize bytes. The four accepted magics score
// 6, while a one-byte change to a magic, a RIFF head and all zeros score 0.
TEST(AuProbe, ScoresTheFourMagicsOnly) {
  struct Case {
    Bytes head;
    int score;
  } cases[] = {
      {{0x2E, 0x73, 0x6E, 0x64}, 6}, {{0x00, 0x64, 0x73, 0x2E}, 6}, {{0x64, 0x6E, 0x73, 0x2E}, 6},
      {{0x2E, 0x73, 0x64, 0x00}, 6}, {{0x2E, 0x73, 0x6E, 0x65}, 0}, {{'R', 'I', 'F', 'F'}, 0},
      {{0x00, 0x00, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) {
    u8 head[kProbeHeadSize] = {};
    std::memcpy(head, c.head.data(), c.head.size());
    EXPECT_EQ(ProbeAu(head), c.score);
  }
}

TEST(AuRegistration, AddsOneReaderWriterWhoseDefaultIsPcm16) {
  FormatRegistry registry;
  RegisterAuFormats(registry);
  // Registering a second time must not add a second entry, so the count stays at 1.
  RegisterAuFormats(registry);
  ASSERT_EQ(registry.count(), 1);
  const FileFormatDesc* desc = registry.GetEntry(0);
  EXPECT_STREQ(desc->extension, "au");
  EXPECT_STREQ(desc->description, "Sun,NeXT,DEC Audio file");
  const char* name = nullptr;
  // The sub-format at index 6 is mu-Law and index 8 yields none, so that lookup returns false.
  ASSERT_TRUE(registry.GetWriterSubFormat(0, 6, &name, nullptr, nullptr));
  EXPECT_STREQ(name, "mu-Law");
  EXPECT_FALSE(registry.GetWriterSubFormat(0, 8, &name, nullptr, nullptr));

  // An empty sub-format writes 16-bit PCM (encoding 3).
  ArraySource source(Planar{{0.0f, 0.5f}}, 8000);
  const std::string path = ScratchPath("default.au");
  ASSERT_EQ(WriteAu(&source, path, ""), kOk);
  // GetBe32 at byte 12 reads the encoding field of the header the writer produced.
  EXPECT_EQ(GetBe32(ReadWholeFile(path), 12), 3u);
}

TEST(AuReader, ReadsEveryMagicInItsByteOrder) {
  struct Case {
    Bytes magic;
    bool bigEndian;
  } cases[] = {
      {{0x2E, 0x73, 0x6E, 0x64}, true},
      {{0x2E, 0x73, 0x64, 0x00}, true},  // DEC's ".sd\0", big-endian
      {{0x64, 0x6E, 0x73, 0x2E}, false},
      {{0x00, 0x64, 0x73, 0x2E}, false},  // DEC's ".sd\0", little-endian
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bigEndian ? "big-endian" : "little-endian");
    AuFields fields;
    // Four data bytes of 16-bit mono make two frames, which the reader must report before any
    // sample is read.
    fields.dataSize = 4;
    fields.rate = 11025;
    Bytes file = AuHeaderBytes(c.magic, c.bigEndian, fields);
    // The 16-bit samples 0x1234 and -32768, in the file's byte order.
    if (c.bigEndian) {
      file.insert(file.end(), {0x12, 0x34, 0x80, 0x00});
    } else {
      file.insert(file.end(), {0x34, 0x12, 0x00, 0x80});
    }
    OpenedAu au = OpenAuBytes(file);
    ASSERT_EQ(au.result, kOk);
    EXPECT_EQ(au.reader->bigEndian, c.bigEndian);
    EXPECT_EQ(au.reader->rate, 11025u);
    EXPECT_EQ(au.reader->frames, 2u);
    CollectingSink sink;
    ASSERT_EQ(Drain(au.reader.get(), &sink), kOk);
    ASSERT_EQ(sink.frames(), 2u);
    // The reader maps a 16-bit value s to (s + 0.5) times kScale16, so the lowest value -32768
    // lands exactly on -1.0.
    EXPECT_FLOAT_EQ(sink.samples[0][0], (0x1234 + 0.5f) * kScale16);
    EXPECT_FLOAT_EQ(sink.samples[0][1], -1.0f);
  }
}

TEST(AuReader, ReadsWideBigEndianSamples) {
  struct Case {
    u32 encoding;
    Bytes data;
    std::vector<float> expected;
  } cases[] = {
      {4, {0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0x00, 0x00, 0x00}, {-1.0f, 1.0f, 0.0f}},
      {5, {0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x40, 0, 0, 0}, {-1.0f, 1.0f, 0.5f}},
      {6, {0x3F, 0x00, 0x00, 0x00, 0xBE, 0x80, 0x00, 0x00}, {0.5f, -0.25f}},
      {7, {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, {0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    AuFields fields;
    fields.encoding = c.encoding;
    // dataSize stays 0, which the reader takes as unknown, so the frame count comes from the bytes
    // after the header: 9 bytes of 24-bit mono give 3 frames.
    Bytes file = AuHeaderBytes(kSndMagic, true, fields);
    Append(file, c.data);
    OpenedAu au = OpenAuBytes(file);
    ASSERT_EQ(au.result, kOk);
    CollectingSink sink;
    ASSERT_EQ(Drain(au.reader.get(), &sink), kOk);
    ASSERT_EQ(sink.frames(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // The tolerance absorbs the reader's scaling: 0x7FFFFF must come out within 1e-6 of 1.0, and
      // zero within 1e-6 of 0.
      EXPECT_NEAR(sink.samples[0][i], c.expected[i], 1e-6) << i;
    }
  }
}

TEST(AuReader, MapsEveryEncodingOfTheTable) {
  struct Case {
    u32 encoding;
    const char* sampleFormat;
    u32 frames;  // of 48 bytes in 2 channels
  } cases[] = {
      {1, kMuLawName, 24},  {2, kPcm8Name, 24},   {3, kPcm16Name, 12},
      {4, kPcm24Name, 8},   {5, kPcm32Name, 6},   {6, kFloat32Name, 6},
      {7, kFloat64Name, 3}, {18, kPcm16Name, 12}, {27, kALawName, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    AuFields fields;
    fields.encoding = c.encoding;
    fields.channels = 2;
    fields.dataSize = 48;
    Bytes file = AuHeaderBytes(kSndMagic, true, fields);
    // The 48 data bytes fix the frame count as 48 / (2 channels × bytes per sample), e.g. 48 / (2
    // × 3) = 8 for 24-bit and 48 / (2 × 8) = 3 for 64-bit floats.
    file.resize(file.size() + 48, 0x11);
    OpenedAu au = OpenAuBytes(file);
    ASSERT_EQ(au.result, kOk);
    EXPECT_STREQ(au.reader->sampleFormat, c.sampleFormat);
    // No encoding here, 8-bit PCM included, is read as unsigned.
    EXPECT_FALSE(au.reader->unsignedSamples);
    EXPECT_EQ(au.reader->channels, 2u);
    EXPECT_EQ(au.reader->frames, c.frames);
    // With no annotation the samples start right after the 24-byte header.
    EXPECT_EQ(au.reader->dataOffset, 24u);
  }
}

TEST(AuReader, TakesUnknownOrExcessiveDataSizesUpToTheEndOfTheFile) {
  struct Case {
    const char* what;
    u32 dataSize;
    u32 frames;
    // What the header announced beyond the file (a file cut short); an
    // unknown size announces nothing.
    u64 announced;
  } cases[] = {
      {"0xFFFFFFFF", 0xFFFFFFFFu, 5, 0},
      {"zero", 0, 5, 0},
      {"more than the file", 1000, 5, 500},
      {"less than the file", 6, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AuFields fields;
    fields.dataSize = c.dataSize;
    Bytes file = AuHeaderBytes(kSndMagic, true, fields);
    // Ten bytes of 16-bit mono follow the header, so reading to the end yields 5 frames; a size of
    // 6 bytes stops at 3 frames, and 1000 bytes announce 500 frames that the file cannot supply.
    file.resize(file.size() + 10, 0x20);
    OpenedAu au = OpenAuBytes(file);
    ASSERT_EQ(au.result, kOk);
    EXPECT_EQ(au.reader->frames, c.frames);
    EXPECT_EQ(au.reader->announcedFrames(), c.announced);
    CollectingSink sink;
    ASSERT_EQ(Drain(au.reader.get(), &sink), kOk);
    // Draining must deliver exactly the frames reported, not the frames announced.
    EXPECT_EQ(sink.frames(), c.frames);
  }
}

TEST(AuReader, TurnsTheAnnotationIntoTheComment) {
  struct Case {
    const char* what;
    Bytes annotation;
    const char* comment;
  } cases[] = {
      {"trimmed", {' ', 'H', 'i', ' ', 't', 'h', 'e', '\n'}, "Hi the"},
      {"ends at zero", {'a', 'b', 'c', 0, 'x', 'y', 'z', 0}, "abc"},
      {"all zero", {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AuFields fields;
    // The data offset covers the 24-byte header plus the annotation, so the annotation bytes are
    // never read as samples.
    fields.dataOffset = 24 + static_cast<u32>(c.annotation.size());
    fields.encoding = 2;
    Bytes file = AuHeaderBytes(kDnsMagic, false, fields);
    file.insert(file.end(), c.annotation.begin(), c.annotation.end());
    // Three bytes of 8-bit mono audio follow the annotation, giving 3 frames.
    file.insert(file.end(), {1, 2, 3});
    OpenedAu au = OpenAuBytes(file);
    ASSERT_EQ(au.result, kOk);
    // Surrounding spaces and the newline are trimmed, and the text stops at the first zero byte,
    // so an all-zero annotation gives an empty comment.
    EXPECT_EQ(TagText(au.reader.get(), kTagComment), c.comment);
    EXPECT_EQ(au.reader->dataOffset, fields.dataOffset);
    EXPECT_EQ(au.reader->frames, 3u);
  }
}

TEST(AuReader, RefusesBadHeadersWithAClearCode) {
  // Each header built here is valid apart from rate and channels and is followed by 64 zero data
  // bytes, so the rate or channel check alone decides the result.
  const auto rateAndChannels = [](u32 rate, u32 channels, bool bigEndian) {
    AuFields f;
    f.rate = rate;
    f.channels = channels;
    Bytes b = AuHeaderBytes(bigEndian ? kSndMagic : kDnsMagic, bigEndian, f);
    Append(b, Bytes(64, 0));
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    ResultCode code;
  } cases[] = {
      {"empty file", {}, kFileCorrupt},
      {"unknown magic", AuHeaderBytes({'R', 'I', 'F', 'F'}, true, AuFields{}), kFileCorrupt},
      {"header cut short", Bytes(kSndMagic.begin(), kSndMagic.end()), kFileCorrupt},
      {"zero channels",
       [] {
         AuFields f;
         f.channels = 0;
         return AuHeaderBytes(kSndMagic, true, f);
       }(),
       kFileCorrupt},
      {"zero rate",
       [] {
         AuFields f;
         f.rate = 0;
         return AuHeaderBytes(kSndMagic, true, f);
       }(),
       kFileCorrupt},
      {"data offset beyond the file",
       [] {
         AuFields f;
         // An offset near 2^31 points far past the 24 bytes that exist.
         f.dataOffset = 0x7FFFFFF0u;
         return AuHeaderBytes(kSndMagic, true, f);
       }(),
       kFileCorrupt},
      {"encoding 23",
       [] {
         AuFields f;
         // Encoding values the reader has no mapping for are refused as unsupported compression,
         // not as corruption.
         f.encoding = 23;
         return AuHeaderBytes(kSndMagic, true, f);
       }(),
       kUnsupportedCompression},
      {"encoding 0",
       [] {
         AuFields f;
         f.encoding = 0;
         return AuHeaderBytes(kDnsMagic, false, f);
       }(),
       kUnsupportedCompression},
      {"rate 2^31", rateAndChannels(0x80000000u, 1, true), kFileCorrupt},
      {"rate 0xFFFFFFFF", rateAndChannels(0xFFFFFFFFu, 1, true), kFileCorrupt},
      {"rate 0xFFFFFFFF little-endian", rateAndChannels(0xFFFFFFFFu, 2, false), kFileCorrupt},
      {"65535 channels", rateAndChannels(8000, 0xFFFF, true), kUnsupportedChannelFormat},
      {"0xFFFFFFFF channels", rateAndChannels(8000, 0xFFFFFFFFu, false), kUnsupportedChannelFormat},
      {"1001 channels", rateAndChannels(8000, 1001, true), kUnsupportedChannelFormat},
      {"rate 2^31 - 1 and 1000 channels, the most", rateAndChannels(0x7FFFFFFFu, 1000, true), kOk},
  };
  // The rate must stay below 2^31 and the channels at most 1000. A rate of 2^31 or more is
  // corrupt, more than 1000 channels is an unsupported channel format, and the last case, at both
  // limits, opens.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedAu au = OpenAuBytes(c.file, "bad.au");
    EXPECT_EQ(au.result, c.code) << ResultMessage(au.result);
  }
}

TEST(AuReader, AHeaderWithoutSamplesOpensButHasNoAudio) {
  OpenedAu au = OpenAuBytes(AuHeaderBytes(kSndMagic, true, AuFields{}), "nosamples.au");
  ASSERT_EQ(au.result, kOk);
  // A header alone opens with zero frames; only draining reports that there is no audio.
  EXPECT_EQ(au.reader->frames, 0u);
  CollectingSink sink;
  EXPECT_EQ(Drain(au.reader.get(), &sink), kNoAudioData);
}

class AuWriterTest : public RoundingQuantizerTest {};

TEST_F(AuWriterTest, WritesTheCommentAsAnnotationWithItsZeroByte) {
  struct Case {
    const char* comment;
    u32 dataOffset;
  } cases[] = {{"abc", 28}, {nullptr, 24}, {"four", 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataOffset);
    ArraySource source(Planar{{0.25f, -0.25f, 0.5f}}, 8000);
    source.SetTag(kTagComment, c.comment, -1);
    const std::string path = ScratchPath("comment.au");
    ASSERT_EQ(WriteAu(&source, path, "PCM 16-bit"), kOk);
    const Bytes file = ReadWholeFile(path);
    // Three 16-bit mono samples make 6 data bytes after the data offset.
    ASSERT_EQ(file.size(), c.dataOffset + 6u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), kSndMagic);
    // The header fields at bytes 4, 8, 12, 16 and 20 are data offset, data size, encoding, rate
    // and channels.
    EXPECT_EQ(GetBe32(file, 4), c.dataOffset);
    EXPECT_EQ(GetBe32(file, 8), 6u);
    EXPECT_EQ(GetBe32(file, 12), 3u);
    EXPECT_EQ(GetBe32(file, 16), 8000u);
    EXPECT_EQ(GetBe32(file, 20), 1u);
    if (c.comment != nullptr) {
      EXPECT_EQ(std::string(file.begin() + 24, file.begin() + c.dataOffset),
                std::string(c.comment) + '\0');
    }
    // The samples are big-endian: 0.25 is 8191.
    EXPECT_EQ(file[c.dataOffset], 0x1F);
    EXPECT_EQ(file[c.dataOffset + 1], 0xFF);

    OpenedAu back = OpenAuBytes(file, "comment-back.au");
    ASSERT_EQ(back.result, kOk);
    // A null comment reads back as an empty string through TagText.
    EXPECT_EQ(TagText(back.reader.get(), kTagComment), c.comment != nullptr ? c.comment : "");
  }
}

TEST_F(AuWriterTest, PatchesTheDataSizeOfATwoChannel24BitTransfer) {
  // Two channels of 1000 frames: in 24-bit that is 1000 × 2 × 3 = 6000 data bytes.
  ArraySource source(Planar(2, std::vector<float>(1000, 0.1f)), 48000, 300);
  const std::string path = ScratchPath("size.au");
  ASSERT_EQ(WriteAu(&source, path, "PCM 24-bit"), kOk);
  const Bytes file = ReadWholeFile(path);
  // Once the writer has finished, the size field must hold the final byte count, which is the file
  // length less the header.
  EXPECT_EQ(GetBe32(file, 8), 6000u);
  EXPECT_EQ(GetBe32(file, 12), 4u);
  EXPECT_EQ(GetBe32(file, 20), 2u);
  EXPECT_EQ(file.size(), 24u + 6000u);
}

TEST_F(AuWriterTest, RefusesSubFormatsOutsideTheTable) {
  ArraySource source(Planar{{0.0f}}, 8000);
  const std::string path = ScratchPath("refused.au");
  // Sub-format names match only exactly. "mu-law" differs in case from the table's "mu-Law", so
  // the writer refuses it and leaves the created file empty.
  EXPECT_EQ(WriteAu(&source, path, "mu-law"), kUnsupportedDataFormat);
  EXPECT_TRUE(ReadWholeFile(path).empty());
}

// The encoding follows the entry's sample format, not its name.
TEST_F(AuWriterTest, StoresTheSampleFormatOfTheEntryWhateverItsName) {
  // Each entry pairs a name with a sample format that need not match it. The "mu-Law" entry gives
  // only a name.
  const SubFormat entries[] = {{"Studio master", 0, kNoQuality, SampleFormat::kPcm24},
                               {"A-Law", 0, kNoQuality, SampleFormat::kMuLaw},
                               {"mu-Law"},
                               {}};
  const FileFormatDesc desc = AuFormatDesc().WithSubFormats(entries);
  struct Case {
    const char* name;
    ResultCode result;
    u32 encoding;
    u32 bytes;
  } cases[] = {
      {"Studio master", kOk, 4, 3},
      {"A-Law", kOk, 1, 1},
      {"mu-Law", kUnsupportedDataFormat, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArraySource source(Planar{{0.25f, -0.25f, 0.5f}}, 8000);
    const std::string path = ScratchPath("entry.au");
    // RunWriter uses the table with these entries instead of the stock AU list.
    ASSERT_EQ(RunWriter(&source, path, c.name, desc), c.result);
    const Bytes file = ReadWholeFile(path);
    // A refused entry must leave the output file empty.
    if (c.bytes == 0) {
      EXPECT_TRUE(file.empty());
      continue;
    }
    // Three samples at c.bytes each: "Studio master" writes 24 + 9 bytes with encoding 4. The
    // "A-Law" entry, holding kMuLaw, writes 24 + 3 bytes with encoding 1.
    ASSERT_EQ(file.size(), 24 + 3 * c.bytes);  // the header, no annotation
    EXPECT_EQ(GetBe32(file, 8), 3 * c.bytes);
    EXPECT_EQ(GetBe32(file, 12), c.encoding);
  }
}

// Every written encoding: stored big-endian samples go through the reader and
// the writer and come back as they were.
TEST_F(AuWriterTest, EveryEncodingRoundTripsThroughReaderAndWriter) {
  struct Case {
    const char* subFormat;
    u32 encoding;
    u32 bytes;
  } cases[] = {
      {"mu-Law", 1, 1},       {"PCM 8-bit", 2, 1},    {"PCM 16-bit", 3, 2},
      {"Float 32-bit", 6, 4}, {"Float 64-bit", 7, 8}, {"A-Law", 27, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subFormat);
    Bytes data;
    if (c.bytes == 1) {
      // One-byte encodings get every byte value from 0 to 255 once.
      for (int i = 0; i < 256; ++i) data.push_back(static_cast<u8>(i));
    } else if (c.bytes == 2) {
      for (int i = 0; i < 256; ++i) {
        // i × 257 − 32768 steps from −32768 (i = 0) to 32767 (i = 255), written high byte first.
        const int s = i * 257 - 32768;
        data.push_back(static_cast<u8>(s >> 8));
        data.push_back(static_cast<u8>(s));
      }
    } else {
      for (int i = 0; i < 64; ++i) {
        const float f = std::sin(0.3f * i);
        u8 raw[8];
        if (c.bytes == 4) {
          std::memcpy(raw, &f, 4);
        } else {
          const double d = f;
          std::memcpy(raw, &d, 8);
        }
        // The native bytes are written in reverse order; on a little-endian host that is the
        // big-endian order the file needs.
        for (u32 k = 0; k < c.bytes; ++k) data.push_back(raw[c.bytes - 1 - k]);
      }
    }
    AuFields fields;
    fields.encoding = c.encoding;
    fields.channels = 2;
    fields.dataSize = static_cast<u32>(data.size());
    Bytes input = AuHeaderBytes(kSndMagic, true, fields);
    Append(input, data);
    OpenedAu in = OpenAuBytes(input, "stored-in.au");
    ASSERT_EQ(in.result, kOk);
    const std::string path = ScratchPath("stored-out.au");
    ASSERT_EQ(WriteAu(in.reader.get(), path, c.subFormat), kOk);
    const Bytes file = ReadWholeFile(path);
    ASSERT_EQ(GetBe32(file, 12), c.encoding);
    // The data size must equal the input's byte count, e.g. 256 bytes for 8-bit or 64 × 8 = 512
    // for 64-bit floats.
    ASSERT_EQ(GetBe32(file, 8), data.size());
    // The comment is the only tag an AU reader sets besides the path; the
    // file carries none, so the data starts right behind the header.
    Bytes out(file.begin() + GetBe32(file, 4), file.end());
    if (c.encoding == 1) {
      // The input byte 0x7F comes back as 0xFF, the only byte allowed to differ; it is set back
      // before the full comparison.
      ASSERT_EQ(out[0x7F], 0xFF);  // negative zero comes back positive
      out[0x7F] = 0x7F;
    }
    EXPECT_EQ(out, data);
  }
}

}  // namespace
}  // namespace audio::test
