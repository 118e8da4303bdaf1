// The formats the library registers when it loads, in their sorted order.
#include <gtest/gtest.h>

#include <string>

#include "api/LibraryRegistry.h"

namespace audio {
namespace {

// Rows are ordered by extension and then by description, so several rows share one extension, and
// row i here must match registry entry i in the loop below.
TEST(LibraryRegistry, HoldsTheFifteenFormatsInOrder) {
  // reads and writes record only whether the entry has an openReader or an openWriter; au and wav
  // have both, so one entry can serve either direction.
  const struct {
    const char* extension;
    const char* description;
    bool reads;
    bool writes;
  } expected[] = {
      {"au", "Sun,NeXT,DEC Audio file", true, true},
      {"mgpa", "MPEG Layer I,II,II\xBD,III Audio stream", true, false},
      {"mp1", "MPEG Layer I Audio stream", true, false},
      {"mp2", "MPEG Audio layer II - Constant Bit Rate", false, true},
      {"mp2", "MPEG Layer II Audio stream", true, false},
      {"mp3", "MPEG Audio layer III - Average Bit Rate", false, true},
      {"mp3", "MPEG Audio layer III - Constant Bit Rate", false, true},
      {"mp3", "MPEG Audio layer III - Variable Bit Rate", false, true},
      {"mp3", "MPEG Layer III Audio stream", true, false},
      {"mpa", "MPEG Layer I,II,II\xBD,III Audio stream", true, false},
      {"mpeg", "MPEG-1 System stream (audio + video)", true, false},
      {"mpg", "MPEG-1 System stream (audio + video)", true, false},
      {"mts", "Media Touch Systems MPEG Layer II stream", true, false},
      {"mus", "Musifile MPEG Layer II Audio stream", true, false},
      {"wav", "Microsoft Waveform file", true, true},
  };
  const FormatRegistry& registry = LibraryRegistry();
  // Asserting the count first keeps every GetEntry(i) in the loop within the fifteen rows of the
  // table.
  ASSERT_EQ(registry.count(), 15);
  for (int i = 0; i < 15; ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    EXPECT_STREQ(desc->extension, expected[i].extension) << i;
    EXPECT_STREQ(desc->description, expected[i].description) << i;
    EXPECT_EQ(desc->openReader != nullptr, expected[i].reads) << i;
    EXPECT_EQ(desc->openWriter != nullptr, expected[i].writes) << i;
  }
  // Entries 10 and 11 are the mpeg and mpg readers; entries 5, 6 and 7 are the Average, Constant
  // and Variable mp3 writers, whose writer variants are 1, 0 and 2.
  EXPECT_EQ(registry.GetEntry(10)->readerVariant, 1);
  EXPECT_EQ(registry.GetEntry(11)->readerVariant, 1);
  EXPECT_EQ(registry.GetEntry(5)->writerVariant, 1);
  EXPECT_EQ(registry.GetEntry(6)->writerVariant, 0);
  EXPECT_EQ(registry.GetEntry(7)->writerVariant, 2);
  // Entries 3, 5, 6 and 7 are the mp2 and mp3 writers, each limited to two channels.
  for (int i : {3, 5, 6, 7}) EXPECT_EQ(registry.GetEntry(i)->maxChannels, 2) << i;
}

TEST(LibraryRegistry, WritersAndTheirSubFormats) {
  const FormatRegistry& registry = LibraryRegistry();
  // The extension is matched without regard to case, and of the three mp3 writers the lowest
  // index, 5, is returned; mpg has only a reader, so no writer is found and the result is -1.
  EXPECT_EQ(registry.FindWriterByExtension("out.Mp3"), 5);
  EXPECT_EQ(registry.FindWriterByExtension("out.wav"), 14);
  EXPECT_EQ(registry.FindWriterByExtension("out.mpg"), -1);
  const char* name = nullptr;
  // The second argument indexes the writer's sub-format list: wav entry 14 has an entry at 7 but
  // none at 8, and the null out-pointers are accepted.
  EXPECT_TRUE(registry.GetWriterSubFormat(14, 7, &name, nullptr, nullptr));
  EXPECT_STREQ(name, "A-Law");
  EXPECT_FALSE(registry.GetWriterSubFormat(14, 8, &name, nullptr, nullptr));
  EXPECT_TRUE(registry.GetWriterSubFormat(0, 6, &name, nullptr, nullptr));
  EXPECT_STREQ(name, "mu-Law");
}

}  // namespace
}  // namespace audio
