// Cleaning of tag texts and the cue list format.
#include <gtest/gtest.h>

#include <string>

#include "core/TaggedSource.h"

namespace audio {
namespace {

// The smallest concrete TaggedSource, so the tag set can be exercised without any chain.
class TagHolder : public TaggedSource {
 public:
  TagHolder() : TaggedSource("Test source") {}
  ResultCode Start() override { return kOk; }
  ResultCode Process() override { return kOk; }
};

TEST(SetTag, CleansTheText) {
  const struct {
    const char* text;
    int length;
    // The cases show the cleaning rules. Surrounding whitespace is trimmed, and tabs and inner
    // control bytes become spaces. An explicit length caps the text and an embedded NUL ends it
    // sooner, after which trailing spaces are trimmed. 0x7f is kept, while a trailing 0x1f is
    // dropped.
    const char* stored;  // null: the slot stays empty
  } cases[] = {
      {"  Title \r\n", -1, "Title"},
      {"\tTabbed", -1, " Tabbed"},
      {"inner\x01"
       "control",
       -1, "inner control"},
      {"    ", -1, nullptr},
      {"", -1, nullptr},
      {"abc", 2, "ab"},
      {"abcd\0efghij", 10, "abcd"},
      {"ab  \0xyz", 8, "ab"},
      {"\x7f"
       "high\x1f",
       -1,
       "\x7f"
       "high"},
  };
  for (const auto& c : cases) {
    // A fresh holder per case, so no earlier case's text can remain in the slot.
    TagHolder holder;
    holder.SetTag(kTagTitle, c.text, c.length);
    if (c.stored == nullptr) {
      EXPECT_EQ(holder.GetTag(kTagTitle), nullptr) << c.text;
    } else {
      ASSERT_NE(holder.GetTag(kTagTitle), nullptr) << c.text;
      EXPECT_STREQ(holder.GetTag(kTagTitle), c.stored);
    }
  }
}

TEST(SetTag, NullTextEmptiesTheSlot) {
  TagHolder holder;
  holder.SetTag(kTagComment, "something", -1);
  ASSERT_NE(holder.GetTag(kTagComment), nullptr);
  // A null text empties the slot, and indexes outside 0..kTagCount-1 read as null rather than
  // failing.
  holder.SetTag(kTagComment, nullptr, 0);
  EXPECT_EQ(holder.GetTag(kTagComment), nullptr);
  EXPECT_EQ(holder.GetTag(-1), nullptr);
  EXPECT_EQ(holder.GetTag(kTagCount), nullptr);
}

TEST(Cues, AddCueBuildsTheListAndDropsQuotes) {
  TagHolder holder;
  // Each AddCue appends position="label", separated by commas, with double quotes removed from the
  // label.
  holder.AddCue(100, "Intro");
  EXPECT_STREQ(holder.GetTag(kTagCueList), "100=\"Intro\"");
  holder.AddCue(2000, "say \"hi\"");
  EXPECT_STREQ(holder.GetTag(kTagCueList), "100=\"Intro\",2000=\"say hi\"");
}

TEST(Cues, GetCueReadsEntries) {
  // Entry 0's quoted label holds a comma and space, entry 2 is unquoted and preceded by a space,
  // and index 4 is past the last entry.
  const char* list = "100=\"a, b\",2000=\"second\", 7=plain,8=\"x\"";
  const struct {
    int index;
    bool found;
    u32 position;
    const char* label;
  } cases[] = {{0, true, 100, "a, b"},
               {1, true, 2000, "second"},
               {2, true, 7, "plain"},
               {3, true, 8, "x"},
               {4, false, 0, ""}};
  for (const auto& c : cases) {
    u32 position = 0;
    char label[32] = "unchanged";
    EXPECT_EQ(GetCue(list, c.index, &position, label, sizeof label), c.found) << c.index;
    if (c.found) {
      EXPECT_EQ(position, c.position);
      EXPECT_STREQ(label, c.label);
    }
  }
  u32 position = 0;
  char label[8];
  EXPECT_FALSE(GetCue(nullptr, 0, &position, label, sizeof label));
  // A bare number with no "=" counts as no entry.
  EXPECT_FALSE(GetCue("12", 0, &position, label, sizeof label));
}

TEST(Cues, GetCueCutsLongLabels) {
  u32 position = 0;
  char label[6];
  ASSERT_TRUE(GetCue("5=\"abcdefgh\"", 0, &position, label, sizeof label));
  EXPECT_STREQ(label, "abcd");  // quoted: at most size - 2 characters
  ASSERT_TRUE(GetCue("5=abcdefgh", 0, &position, label, sizeof label));
  EXPECT_STREQ(label, "abcde");  // unquoted: at most size - 1 characters
}

TEST(Cues, RoundTripThroughTheTagSet) {
  TagHolder holder;
  // Five labels, cue 0 to cue 4, at positions 0, 1000 to 4000, must read back in order through
  // GetCue.
  for (u32 i = 0; i < 5; ++i) holder.AddCue(i * 1000, ("cue " + std::to_string(i)).c_str());
  for (int i = 0; i < 5; ++i) {
    u32 position = 0;
    char label[16];
    ASSERT_TRUE(GetCue(holder.GetTag(kTagCueList), i, &position, label, sizeof label));
    EXPECT_EQ(position, static_cast<u32>(i) * 1000);
    EXPECT_EQ(std::string(label), "cue " + std::to_string(i));
  }
}

}  // namespace
}  // namespace audio
