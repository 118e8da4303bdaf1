/*
 * Checks the MPEG reader's two content probes, its nine descriptors, and how the library's
 * registry picks a reader from a file's name and content. ProbeMpegAudio gets zero-padded probe
 * heads. It scores 0 for RIFF, 3 for a valid frame sync found in time, 2 when no sync is found
 * inside the search limits, and 1 for a sync whose header has a reserved or bad field.
 * ProbeMpegSystem scores 4 for a pack or system header start code and 0 otherwise. Later tests use
 * the shared LibraryRegistry to turn these scores into detection confidences, and then open what
 * was detected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/LibraryRegistry.h"
#include "core/FileReaderSource.h"
#include "core/FormatRegistry.h"
#include "formats/mpeg/MpegFormat.h"
#include "mpeg/MpegFixtures.h"
#include "support/WavFileBuilder.h"

namespace audio::test {
namespace {

// A zero-filled probe head that begins with `bytes` (placed at `at`).
std::vector<u8> Head(const Bytes& bytes, size_t at = 0) {
  // The head always has kProbeHeadSize bytes, and every byte not copied in stays zero, so a case
  // only has to give its interesting prefix.
  std::vector<u8> head(kProbeHeadSize, 0);
  // The copy is clipped to the room left after `at`, so a tag larger than the head is cut short
  // rather than written past it. `at` itself must not exceed the head size.
  std::copy_n(bytes.begin(), std::min(bytes.size(), head.size() - at), head.begin() + at);
  return head;
}

TEST(MpegFormatTest, ElementaryProbe) {
  const Bytes frame = {0xFF, 0xFB, 0x90, 0x00};
  const Bytes smallTag = Id3Tag(3, Bytes(100, 0));
  const Bytes bigTag = Id3Tag(3, Bytes(4083, 0));      // 4093 bytes
  const Bytes fittingTag = Id3Tag(3, Bytes(4081, 0));  // 4091 bytes
  struct Case {
    const char* name;
    std::vector<u8> head;
    int score;
  };
  // The paired cases mark the sync search's edges. A sync 1023 bytes after the start or after a
  // tag scores 3, and one at 1024 scores 2. The last pair has a 3110-byte tag plus 953 or 954
  // zeros, putting the sync at byte 4063 or 4064. Both gaps are under 1024, so there the absolute
  // limit at 4064 decides.
  const Case cases[] = {
      {"RIFF", Head(Join({Str("RIFF"), Bytes(4, 0), Str("WAVE"), frame})), 0},
      {"RIFF before a frame", Head(Join({Str("RIFF"), frame})), 0},
      {"frame at the start", Head(frame), 3},
      {"Layer I without CRC", Head({0xFF, 0xFF, 0x90, 0x00}), 3},
      {"MPEG-2.5 Layer III", Head({0xFF, 0xE3, 0x40, 0x00}), 3},
      {"frame after an ID3v2 tag", Head(Join({smallTag, frame})), 3},
      {"tag reaching past the limit", Head(bigTag), 2},
      // The search ends 4064 bytes into the head, before this tag does.
      {"tag just inside the limit, sync after it", Head(Join({fittingTag, frame})), 2},
      {"no sync", Head(Str("just some text")), 2},
      {"reserved version", Head({0xFF, 0xEB, 0x90, 0x00}), 1},
      {"reserved layer", Head({0xFF, 0xF9, 0x90, 0x00}), 1},
      {"bad bit rate", Head({0xFF, 0xFB, 0xF0, 0x00}), 1},
      {"reserved sampling rate", Head({0xFF, 0xFB, 0x9C, 0x00}), 1},
      {"sync 1023 bytes in", Head(frame, 1023), 3},
      {"sync 1024 bytes in", Head(frame, 1024), 2},
      {"sync 1023 bytes after a tag", Head(Join({smallTag, Bytes(1023, 0), frame})), 3},
      {"sync 1024 bytes after a tag", Head(Join({smallTag, Bytes(1024, 0), frame})), 2},
      {"sync at byte 4063", Head(Join({Id3Tag(3, Bytes(3100, 0)), Bytes(953, 0), frame})), 3},
      {"sync at byte 4064", Head(Join({Id3Tag(3, Bytes(3100, 0)), Bytes(954, 0), frame})), 2},
  };
  // Each failure names its case, since the table has nineteen rows.
  for (const Case& c : cases) EXPECT_EQ(ProbeMpegAudio(c.head.data()), c.score) << c.name;
}

TEST(MpegFormatTest, SystemProbe) {
  struct Case {
    Bytes start;
    int score;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x01, 0xBA}, 4}, {{0x00, 0x00, 0x01, 0xBB}, 4}, {{0x00, 0x00, 0x01, 0xB3}, 0},
      {{0x00, 0x00, 0x01, 0xC0}, 0}, {{0xFF, 0xFB, 0x90, 0x00}, 0}, {Str("ID3\3"), 0},
  };
  // Only the first four bytes matter here. Pack (0xBA) and system header (0xBB) codes score 4,
  // while a sequence header, an audio packet, a bare frame and an ID3 tag all score 0.
  for (const Case& c : cases) EXPECT_EQ(ProbeMpegSystem(Head(c.start).data()), c.score);
}

TEST(MpegFormatTest, NineDescriptors) {
  struct Expected {
    const char* extension;
    const char* description;
    bool system;
  };
  // The order is checked against MpegReaderFormats() index by index. Index 0 is the any-layer
  // entry, and SplitDecodingTest relies on "mp3" being index 3.
  const Expected expected[kMpegReaderCount] = {
      {"mpa", "MPEG Layer I,II,II\xBD,III Audio stream", false},
      {"mp1", "MPEG Layer I Audio stream", false},
      {"mp2", "MPEG Layer II Audio stream", false},
      {"mp3", "MPEG Layer III Audio stream", false},
      {"mpeg", "MPEG-1 System stream (audio + video)", true},
      {"mpg", "MPEG-1 System stream (audio + video)", true},
      {"mgpa", "MPEG Layer I,II,II\xBD,III Audio stream", false},
      {"mus", "Musifile MPEG Layer II Audio stream", false},
      {"mts", "Media Touch Systems MPEG Layer II stream", false},
  };
  const std::string anyLayer = MpegReaderFormats()[0]->description;
  // The one-half sign is the single byte 0xBD.
  EXPECT_EQ(anyLayer.size(), std::strlen("MPEG Layer I,II,II?,III Audio stream"));
  // Index 18 follows "MPEG Layer I,II,II", which is 18 characters long.
  EXPECT_EQ(static_cast<unsigned char>(anyLayer[18]), 0xBDu);
  for (int i = 0; i < kMpegReaderCount; ++i) {
    const FileFormatDesc* d = MpegReaderFormats()[i];
    EXPECT_STREQ(d->extension, expected[i].extension);
    EXPECT_STREQ(d->description, expected[i].description);
    // Both system descriptors share ProbeMpegSystem and reader variant 1; the other seven use
    // ProbeMpegAudio with variant 0.
    EXPECT_EQ(d->probe, expected[i].system ? &ProbeMpegSystem : &ProbeMpegAudio) << i;
    EXPECT_NE(d->openReader, nullptr);
    EXPECT_EQ(d->readerVariant, expected[i].system ? 1 : 0) << i;
    // The MPEG descriptors are read-only: no writer and no sub-format list.
    EXPECT_EQ(d->openWriter, nullptr);
    EXPECT_EQ(d->subFormats, nullptr);
    EXPECT_EQ(d->minChannels, 1);
    EXPECT_EQ(d->maxChannels, 1000);
    EXPECT_EQ(d->writerVariant, 0);
  }
}

// A second registration adds no duplicates, and entries end up sorted by extension byte by byte,
// so "mgpa" precedes "mp1".
TEST(MpegFormatTest, RegistrationSortsAndIgnoresRepeats) {
  FormatRegistry registry;
  RegisterMpegReaders(registry);
  RegisterMpegReaders(registry);
  const char* order[] = {"mgpa", "mp1", "mp2", "mp3", "mpa", "mpeg", "mpg", "mts", "mus"};
  ASSERT_EQ(registry.count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(registry.GetEntry(i)->extension, order[i]);
}

// Files whose names do not say what they are, scored by the library's
// registry with all of its readers.
class DetectionTest : public ::testing::Test {
 protected:
  // Returns the first entry that can read the given extension, skipping writer-only entries, or -1
  // when there is none.
  int IndexOf(const char* extension) const {
    for (int i = 0; i < registry_.count(); ++i) {
      const FileFormatDesc* desc = registry_.GetEntry(i);
      if (desc->openReader != nullptr && std::strcmp(desc->extension, extension) == 0) return i;
    }
    return -1;
  }
  // A reference to the library-wide registry, so every case is scored against all of the library's
  // readers.
  const FormatRegistry& registry_ = LibraryRegistry();
};

// A one-channel, 8000 Hz PCM file holding four zero samples.
Bytes MinimalWav() {
  Bytes wav = Pcm16Wave(1, 8000, std::vector<i16>(4, 0));
  // A frame sync inside the samples must not matter.
  wav[44] = 0xFF;
  wav[45] = 0xFB;
  return wav;
}

TEST_F(DetectionTest, FilesThatLieAboutTheirNames) {
  struct Case {
    const char* name;
    Bytes file;
    const char* path;
    const char* detectedAs;  // null: refused
    int confidence;
  };
  // Confidence is (name score + content score) * 100 / 9 with integer division. A matching
  // extension adds 3, so an MP3 named .mp3 gives 3 + 3 = 6, which becomes 66. The upper-case .MP3
  // row shows the name comparison ignores case. In the .mp2 row, the mp2 reader's 3 + 3 beats the
  // mp3 reader's 0 + 3.
  const Case cases[] = {
      {"MP3 named .mp3", SilentFrames(3), "right.mp3", "mp3", 6 * 100 / 9},
      {"MP3 named .MP3", SilentFrames(3), "upper.MP3", "mp3", 6 * 100 / 9},
      {"MP3 named .mp2", SilentFrames(3), "other.mp2", "mp2", 6 * 100 / 9},
      // 0 + 6 for the WAV reader against 3 + 0 for the MP3 reader.
      {"WAV named .mp3", MinimalWav(), "wave.mp3", "wav", 6 * 100 / 9},
      // 3 + 0 for the WAV reader, 0 + 3 for every MPEG reader: below 4.
      {"MP3 named .wav", SilentFrames(3), "frames.wav", nullptr, 0},
      {"MP3 named .txt", SilentFrames(3), "frames.txt", nullptr, 0},
      // 3 + 2 for the MP3 reader: accepted, and refused when opened.
      {"garbage named .mp3", Bytes(3000, 0x5A), "garbage.mp3", "mp3", 5 * 100 / 9},
      {"ID3v2 tag larger than the head named .mp3", Id3Tag(3, Bytes(5000, 0)), "tag.mp3", "mp3",
       5 * 100 / 9},
      // 0 + 4: a system stream is taken under any name; "mpeg" sorts first.
      {"system stream named .dat", SystemStreamOf(SilentFrames(2)), "stream.dat", "mpeg",
       4 * 100 / 9},
      {"system stream named .mpg", SystemStreamOf(SilentFrames(2)), "stream.mpg", "mpg",
       7 * 100 / 9},
  };
  for (const Case& c : cases) {
    ScratchFile scratch(c.path, c.file);
    int confidence = -1;
    // Starting at -1 catches a DetectFormat that leaves the confidence unwritten; a refusal must
    // set it to 0.
    const int index = registry_.DetectFormat(c.path, scratch.handle(), &confidence);
    EXPECT_EQ(index, c.detectedAs != nullptr ? IndexOf(c.detectedAs) : -1) << c.name;
    EXPECT_EQ(confidence, c.confidence) << c.name;
  }
}

// Detection and opening can fail separately. OpenSource refuses formats it cannot detect, and Open
// refuses content that scored high enough but does not decode.
TEST_F(DetectionTest, OpeningWhatWasDetected) {
  struct Case {
    const char* name;
    Bytes file;
    const char* path;
    ResultCode source;
    ResultCode open;
  };
  const Case cases[] = {
      {"MP3 named .mp3", SilentFrames(3), "open.mp3", kOk, kOk},
      {"WAV named .mp3", MinimalWav(), "open-wave.mp3", kOk, kOk},
      {"MP3 named .wav", SilentFrames(3), "open-frames.wav", kUnsupportedFileFormat, kOk},
      {"garbage named .mp3", Bytes(3000, 0x5A), "open-garbage.mp3", kOk, kInvalidFile},
  };
  for (const Case& c : cases) {
    { ScratchFile scratch(c.path, c.file); }
    FileReaderSource* source = nullptr;
    EXPECT_EQ(registry_.OpenSource(&source, c.path, kAutoFormat), c.source) << c.name;
    // A refused format yields no source, so there is nothing to open or release.
    if (source == nullptr) continue;
    EXPECT_EQ(source->Open(), c.open) << c.name;
    // Sources are given back through Release, not deleted.
    source->Release();
  }
}

}  // namespace
}  // namespace audio::test
