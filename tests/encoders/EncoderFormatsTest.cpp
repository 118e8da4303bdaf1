// The encoder writers' descriptors: their place in the registry, their
// sub-format lists and defaults, and the MP3 writer that a bit rate in
// kbit/s selects by the first sub-format name beginning with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileWriterSink.h"
#include "core/FormatRegistry.h"
#include "encoders/Mp2Format.h"
#include "encoders/Mp3Format.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Collects the writer's sub-format names by asking for index 0, 1, 2 and so on until
// GetWriterSubFormat returns false. The two trailing outputs are passed as null, so only the name
// is read.
std::vector<std::string> SubFormats(const FormatRegistry& registry, int index) {
  std::vector<std::string> names;
  const char* name = nullptr;
  for (int i = 0; registry.GetWriterSubFormat(index, i, &name, nullptr, nullptr); ++i) {
    names.push_back(name);
  }
  return names;
}

// Every test in this file shares one registry, filled only on first use because of the count
// guard. MP2 is registered before the MP3 writers, so it sits at index 0 and the three MP3 writers
// at 1 to 3, which is the order the expected table relies on.
FormatRegistry& EncoderRegistry() {
  static FormatRegistry registry;
  if (registry.count() == 0) {
    RegisterMp2Writer(registry);
    RegisterMp3Writers(registry);
  }
  return registry;
}

// `defaultSubFormat` is the name OpenSink settles on when the settings give no sub-format name.
struct DescriptorCase {
  const char* extension;
  const char* description;
  int writerVariant;
  std::vector<std::string> subFormats;
  const char* defaultSubFormat;
};

TEST(EncoderFormats, DescriptorsAreSortedWithTheirLists) {
  const std::vector<std::string> constantMp3 = {
      "8 kbit/s",   "16 kbit/s",  "24 kbit/s",  "32 kbit/s",  "40 kbit/s",  "48 kbit/s",
      "56 kbit/s",  "64 kbit/s",  "80 kbit/s",  "96 kbit/s",  "112 kbit/s", "128 kbit/s",
      "160 kbit/s", "192 kbit/s", "224 kbit/s", "256 kbit/s", "320 kbit/s"};
  // Rows are in registry index order. The constant writer's row comes after the average one
  // although its writerVariant is 0, so index order and variant order differ.
  const DescriptorCase expected[] = {
      {"mp2",
       "MPEG Audio layer II - Constant Bit Rate",
       0,
       {"8 kbit/s", "16 kbit/s", "24 kbit/s", "32 kbit/s", "48 kbit/s", "56 kbit/s", "64 kbit/s",
        "80 kbit/s", "96 kbit/s", "112 kbit/s", "128 kbit/s", "160 kbit/s", "192 kbit/s",
        "224 kbit/s", "256 kbit/s", "320 kbit/s", "384 kbit/s"},
       "96 kbit/s"},
      {"mp3",
       "MPEG Audio layer III - Average Bit Rate",
       1,
       {"80 kbit/s", "96 kbit/s", "112 kbit/s", "128 kbit/s", "160 kbit/s", "192 kbit/s",
        "224 kbit/s", "256 kbit/s"},
       "160 kbit/s"},
      {"mp3", "MPEG Audio layer III - Constant Bit Rate", 0, constantMp3, "80 kbit/s"},
      {"mp3",
       "MPEG Audio layer III - Variable Bit Rate",
       2,
       {"Quality level 9 (lowest)", "Quality level 8", "Quality level 7", "Quality level 6",
        "Quality level 5", "Quality level 4", "Quality level 3", "Quality level 2",
        "Quality level 1", "Quality level 0 (highest)"},
       "Quality level 4"},
  };
  const FormatRegistry& registry = EncoderRegistry();
  // The loop indexes `expected` by registry index, so exactly four entries must be present or it
  // would read past the array.
  ASSERT_EQ(registry.count(), 4);
  for (int i = 0; i < registry.count(); ++i) {
    const DescriptorCase& c = expected[i];
    SCOPED_TRACE(c.description);
    const FileFormatDesc* desc = registry.GetEntry(i);
    EXPECT_STREQ(desc->extension, c.extension);
    EXPECT_STREQ(desc->description, c.description);
    // Each entry is a writer only: it has no probe and no reader, but it has a writer opener.
    EXPECT_EQ(desc->probe, nullptr);
    EXPECT_EQ(desc->openReader, nullptr);
    EXPECT_NE(desc->openWriter, nullptr);
    EXPECT_EQ(desc->minChannels, 1);
    EXPECT_EQ(desc->maxChannels, 2);
    EXPECT_EQ(desc->writerVariant, c.writerVariant);
    EXPECT_EQ(SubFormats(registry, i), c.subFormats);

    // An empty sub-format name picks the middle of the list.
    FileWriterSink* sink = nullptr;
    ASSERT_EQ(registry.OpenSink(&sink, ScratchPath("default.out").c_str(), WriterSettings(), i),
              kOk);
    // The middle is index count / 2. With 17 names that is index 8 ("96 kbit/s" for MP2, "80
    // kbit/s" for constant MP3), with 8 names it is index 4 ("160 kbit/s"), and with 10 names it
    // is index 5 ("Quality level 4").
    EXPECT_STREQ(sink->subFormat(), c.defaultSubFormat);
    sink->Release();
  }
}

// The walk audioWAV2MP3 makes over the MP3 writers in registry order.
std::string ChosenFor(int kbps) {
  const FormatRegistry& registry = EncoderRegistry();
  char key[16];
  // The trailing space keeps a short rate from matching a longer one. The key "8 " does not prefix
  // "80 kbit/s", so 8 reaches only the constant writer's "8 kbit/s".
  std::snprintf(key, sizeof key, "%d ", kbps);
  int index = 0;
  const char* extension = nullptr;
  const char* description = nullptr;
  // The index is passed by address, so NextWriterFormat can move it to the entry it reports, and
  // ++index then resumes the search after that entry.
  for (; registry.NextWriterFormat(&index, &extension, &description); ++index) {
    if (std::strcmp(extension, "mp3") != 0) continue;
    const char* name = nullptr;
    for (int i = 0; registry.GetWriterSubFormat(index, i, &name, nullptr, nullptr); ++i) {
      // The first writer in registry order whose list holds the prefix wins. Since the average
      // writer precedes the constant one, 128 picks the average list even though the constant list
      // also holds it.
      if (std::strncmp(name, key, std::strlen(key)) == 0) {
        return std::string(description) + ": " + name;
      }
    }
  }
  return "";
}

TEST(EncoderFormats, BitRateSelectsTheMp3Writer) {
  // Only the average list holds 80 to 256, so those rates pick it. Only the constant list holds 8,
  // 64 and 320. 384 appears only in the MP2 list, which the extension check skips. 100 and 0
  // appear in no list, so the result is "".
  const struct {
    int kbps;
    const char* chosen;
  } cases[] = {
      {128, "MPEG Audio layer III - Average Bit Rate: 128 kbit/s"},
      {80, "MPEG Audio layer III - Average Bit Rate: 80 kbit/s"},
      {256, "MPEG Audio layer III - Average Bit Rate: 256 kbit/s"},
      {8, "MPEG Audio layer III - Constant Bit Rate: 8 kbit/s"},
      {64, "MPEG Audio layer III - Constant Bit Rate: 64 kbit/s"},
      {320, "MPEG Audio layer III - Constant Bit Rate: 320 kbit/s"},
      {100, ""},
      {0, ""},
      {384, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChosenFor(c.kbps), c.chosen) << c.kbps;
  }
}

}  // namespace
}  // namespace audio::test
