// Sorting, growth, detection scores and writer look-ups of the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FormatRegistry.h"
#include "core/Stage.h"
#include "support/TestSupport.h"

namespace audio {
namespace {

// These factories return null; OpenSource reports such a null reader as kOutOfMemory.
FileReaderSource* NoReader(FileHandle, const char*, const FileFormatDesc*) {
  return nullptr;
}
FileWriterSink* NoWriter(FileHandle, const char*, const WriterSettings&, const FileFormatDesc*) {
  return nullptr;
}
int ProbeZero(const u8*) {
  return 0;
}
int ProbeOne(const u8*) {
  return 1;
}
// ProbeSix scores 6 only when the head starts with "RIFF".
int ProbeSix(const u8* head) {
  return std::memcmp(head, "RIFF", 4) == 0 ? 6 : 0;
}

// This builds a reader-only entry; a null probe means the entry has no probe.
FileFormatDesc Reader(const char* extension, const char* description,
                      ProbeFunction probe = nullptr) {
  FileFormatDesc desc;
  desc.extension = extension;
  desc.description = description;
  desc.probe = probe;
  desc.openReader = NoReader;
  return desc;
}

// A sub-format list of one name.
const SubFormat kOneName[] = {{"x"}, {}};

// This builds a writer-only entry; its sub-format list ends with an empty entry.
FileFormatDesc Writer(const char* extension, const char* description, const SubFormat* list) {
  FileFormatDesc desc;
  desc.extension = extension;
  desc.description = description;
  desc.openWriter = NoWriter;
  desc.subFormats = list;
  return desc;
}

// Order lists the descriptions in registry index order.
std::vector<std::string> Order(const FormatRegistry& registry) {
  std::vector<std::string> names;
  for (int i = 0; i < registry.count(); ++i) names.push_back(registry.GetEntry(i)->description);
  return names;
}

// Entries stay sorted by extension, then by description, both ignoring case and whatever the
// registration order. Registering the same entry twice keeps one copy, giving au, mp3 "A stream",
// mp3 "b stream", wav.
TEST(FormatRegistry, SortsByExtensionThenDescriptionIgnoringCase) {
  FileFormatDesc wav = Reader("WAV", "wave");
  FileFormatDesc au = Reader("au", "sun");
  FileFormatDesc mp3b = Reader("mp3", "b stream");
  FileFormatDesc mp3a = Reader("MP3", "A stream");
  for (int order = 0; order < 2; ++order) {
    FormatRegistry registry;
    if (order == 0) {
      registry.RegisterFormat(&wav);
      registry.RegisterFormat(&au);
    } else {
      registry.RegisterFormat(&au);
      registry.RegisterFormat(&wav);
    }
    registry.RegisterFormat(&mp3b);
    registry.RegisterFormat(&mp3a);
    registry.RegisterFormat(&mp3a);  // a second registration changes nothing
    EXPECT_EQ(Order(registry), (std::vector<std::string>{"sun", "A stream", "b stream", "wave"}));
  }
}

// Sixteen entries fit in capacity 16, and the seventeenth grows it to 32. Their equal extensions
// sort them by description, so "format a" to "format q" stay in order.
TEST(FormatRegistry, GrowsBySixteenAndKeepsEveryEntry) {
  std::vector<std::string> names;
  for (int i = 0; i < 17; ++i)
    names.push_back("format " + std::string(1, static_cast<char>('a' + i)));
  std::vector<FileFormatDesc> descs;
  for (const std::string& name : names) descs.push_back(Reader("x", name.c_str()));
  FormatRegistry registry;
  for (int i = 0; i < 16; ++i) registry.RegisterFormat(&descs[i]);
  EXPECT_EQ(registry.capacity(), 16);
  registry.RegisterFormat(&descs[16]);
  EXPECT_EQ(registry.capacity(), 32);
  EXPECT_EQ(registry.count(), 17);
  EXPECT_EQ(Order(registry), names);
}

// Matching ignores case, and a full match scores 3. "?" takes one character or the end of the
// name, "*" takes any rest including none, an empty pattern scores 1 against anything, and a
// mismatch scores 0. PathExtension takes the text after the last dot of the whole path, even when
// that dot lies in a folder name.
TEST(ExtensionPattern, MatchesLikeTheReaders) {
  const struct {
    const char* pattern;
    const char* extension;
    int score;
  } cases[] = {{"mp3", "MP3", 3}, {"mp?", "mp", 3},  {"mp3", "mp3a", 0}, {"mp*", "mp3a", 3},
               {"mp3", "", 0},    {"", "", 1},       {"", "wav", 1},     {"*", "", 3},
               {"wav", "wa", 0},  {"m?3", "mx3", 3}, {"m?3", "mx4", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(MatchExtensionPattern(c.pattern, c.extension), c.score)
        << c.pattern << " vs " << c.extension;
  }
  EXPECT_STREQ(PathExtension("dir.d/name"), "d/name");
  EXPECT_STREQ(PathExtension("noext"), "");
  EXPECT_STREQ(PathExtension("a.b.WAV"), "WAV");
}

class DetectFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.RegisterFormat(&mp3);
    registry.RegisterFormat(&wav);
    registry.RegisterFormat(&raw);
    registry.RegisterFormat(&writerOnly);
  }
  // Detect writes the head bytes to the path, then returns the index DetectFormat picks and fills
  // in its confidence.
  int Detect(const std::string& path, const std::vector<u8>& head, int* confidence) {
    test::WriteWholeFile(path, head);
    platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
    return registry.DetectFormat(path.c_str(), file.Get(), confidence);
  }
  FileFormatDesc mp3 = Reader("mp3", "MPEG", ProbeOne);
  FileFormatDesc wav = Reader("wav", "Wave", ProbeSix);
  FileFormatDesc raw = Reader("raw", "Raw");  // no probe
  FileFormatDesc writerOnly = Writer("mp3", "Another MPEG", kOneName);
  FormatRegistry registry;
};

TEST_F(DetectFormatTest, ScoresNameAndContent) {
  const std::vector<u8> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  const std::vector<u8> junk(100, 0x55);
  int confidence = -1;
  // Sorted: 0 the MP3 writer, 1 the MP3 reader, 2 raw, 3 wav.
  // A WAV named .mp3: 0 + 6 for the WAV reader beats 3 + 1 for MPEG.
  EXPECT_EQ(Detect("riff.mp3", riff, &confidence), 3);
  // Confidence is the score times 100, divided by 9 in integers: 600 / 9 = 66.
  EXPECT_EQ(confidence, 6 * 100 / 9);
  // Junk named .mp3: 3 + 1 = 4 is just enough.
  EXPECT_EQ(Detect("junk.mp3", junk, &confidence), 1);
  EXPECT_EQ(confidence, 4 * 100 / 9);
  // A reader without a probe takes any content its name matches (3 + 2).
  EXPECT_EQ(Detect("junk.RAW", junk, &confidence), 2);
  EXPECT_EQ(confidence, 5 * 100 / 9);
  // Nothing reaches 4.
  EXPECT_EQ(Detect("junk.bin", junk, &confidence), -1);
  EXPECT_EQ(confidence, 0);
}

// With no file, every probing reader scores 2. "x.wav" gets 3 + 2 = 5, while "x" reaches only 2,
// below 4, and a null confidence pointer is accepted.
TEST_F(DetectFormatTest, WithoutAFileEveryProbeCountsTwo) {
  int confidence = -1;
  EXPECT_EQ(registry.DetectFormat("x.wav", platform::kInvalidFile, &confidence), 3);
  EXPECT_EQ(confidence, 5 * 100 / 9);
  EXPECT_EQ(registry.DetectFormat("x", platform::kInvalidFile, nullptr), -1);
}

// "a?" and "ab" both match "tie.ab" for 3 + 1; "a?" sorts first, and the tie goes to index 0. The
// third entry's zero probe leaves it at 3.
TEST(DetectFormat, EqualScoresGoToTheLowerIndex) {
  FileFormatDesc first = Reader("a?", "first", ProbeOne);
  FileFormatDesc second = Reader("ab", "second", ProbeOne);
  FileFormatDesc never = Reader("ab", "third", ProbeZero);
  FormatRegistry registry;
  registry.RegisterFormat(&second);
  registry.RegisterFormat(&first);
  registry.RegisterFormat(&never);
  const std::string path = test::ScratchPath("tie.ab");
  test::WriteWholeFile(path, {1, 2, 3});
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  EXPECT_EQ(registry.DetectFormat(path.c_str(), file.Get(), nullptr), 0);
  EXPECT_STREQ(registry.GetEntry(0)->description, "first");
}

// The sorted order is mp3 ABR writer (0), mp3 CBR writer (1), mp3 reader (2), wav (3).
// FindWriterByExtension compares the output's extension ignoring case and returns the first writer
// with it.
TEST(WriterLookUps, FindByExtensionAndWalkSubFormats) {
  FileFormatDesc mp3Reader = Reader("mp3", "MPEG Layer III Audio stream");
  const SubFormat abrList[] = {{"80 kbit/s", 80}, {}};
  const SubFormat cbrList[] = {{"8 kbit/s", 8}, {}};
  const SubFormat wavList[] = {{"PCM 8-bit"}, {"PCM 16-bit"}, {}};
  FileFormatDesc mp3Abr = Writer("mp3", "MPEG Audio layer III - Average Bit Rate", abrList);
  FileFormatDesc mp3Cbr = Writer("mp3", "MPEG Audio layer III - Constant Bit Rate", cbrList);
  FileFormatDesc wav = Writer("wav", "Microsoft Waveform file", wavList);
  wav.openReader = NoReader;
  wav.maxChannels = 2;
  FormatRegistry registry;
  for (FileFormatDesc* d : {&wav, &mp3Reader, &mp3Cbr, &mp3Abr}) registry.RegisterFormat(d);

  EXPECT_EQ(registry.FindWriterByExtension("out.Mp3"), 0);
  EXPECT_EQ(registry.FindWriterByExtension("out.WAV"), 3);
  EXPECT_EQ(registry.FindWriterByExtension("out.mpg"), -1);

  std::vector<int> writers;
  const char* extension = nullptr;
  const char* description = nullptr;
  // NextWriterFormat moves i to the next writer at or after i, skipping the reader at 2; the
  // loop's ++i steps past the writer just found.
  for (int i = 0; registry.NextWriterFormat(&i, &extension, &description); ++i)
    writers.push_back(i);
  EXPECT_EQ(writers, (std::vector<int>{0, 1, 3}));

  const char* name = nullptr;
  int maxChannels = 0, minChannels = 0;
  // Index 1 of wav's list is "PCM 16-bit", with wav's maxChannels of 2 and a minimum of 1. The
  // next three calls are refused: an index past the list's end marker, a reader-only entry, and an
  // entry index past the count.
  EXPECT_TRUE(registry.GetWriterSubFormat(3, 1, &name, &maxChannels, &minChannels));
  EXPECT_STREQ(name, "PCM 16-bit");
  EXPECT_EQ(maxChannels, 2);
  EXPECT_EQ(minChannels, 1);
  EXPECT_FALSE(registry.GetWriterSubFormat(3, 2, &name, nullptr, nullptr));
  EXPECT_FALSE(registry.GetWriterSubFormat(2, 0, &name, nullptr, nullptr));  // a reader
  EXPECT_FALSE(registry.GetWriterSubFormat(9, 0, &name, nullptr, nullptr));
}

// Sorted, "in" is index 0 and "out" index 1. A missing input gives kCantOpenFile and sets source
// to null over its non-null start value. A forced index naming the writer or lying past the end
// gives kInvalidParameter. Detection picks the reader, whose null factory gives kOutOfMemory.
TEST(OpenSourceAndSink, RefuseWithTheRightCodes) {
  FileFormatDesc reader = Reader("in", "reader");
  FileFormatDesc writer = Writer("out", "writer", kOneName);
  FormatRegistry registry;
  registry.RegisterFormat(&reader);
  registry.RegisterFormat(&writer);
  FileReaderSource* source = reinterpret_cast<FileReaderSource*>(1);
  EXPECT_EQ(registry.OpenSource(&source, "does-not-exist.in", kAutoFormat), kCantOpenFile);
  EXPECT_EQ(source, nullptr);

  const std::string input = test::ScratchPath("present.in");
  test::WriteWholeFile(input, {0});
  EXPECT_EQ(registry.OpenSource(&source, input.c_str(), 1), kInvalidParameter);
  EXPECT_EQ(registry.OpenSource(&source, input.c_str(), 5), kInvalidParameter);
  EXPECT_EQ(registry.OpenSource(&source, input.c_str(), kAutoFormat),
            kOutOfMemory);  // factory gave null

  FileWriterSink* sink = nullptr;
  // OpenSink finds no writer for .zzz, and index 0 names a reader; in neither case is the output
  // file created.
  const std::string output = test::ScratchPath("made.zzz");
  EXPECT_EQ(registry.OpenSink(&sink, output.c_str(), WriterSettings(), kAutoFormat),
            kUnsupportedFileFormat);
  EXPECT_FALSE(test::FileExists(output));
  EXPECT_EQ(registry.OpenSink(&sink, output.c_str(), WriterSettings(), 0), kInvalidParameter);
  EXPECT_FALSE(test::FileExists(output));
}

}  // namespace
}  // namespace audio
