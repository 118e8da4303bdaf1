// Choice and contents of the Layer II allocation tables.
#include <gtest/gtest.h>

#include "decoder/Layer2AllocTable.h"

namespace audio::test {
namespace {

TEST(Layer2AllocTable, ChoiceByRateAndBitRatePerChannel) {
  struct Case {
    i32 version, kbps, channels, rate;
    int table;
    i32 limit;
  };
  // 112 kbit/s over two channels is 56 per channel, so it picks table 0 just as 56 kbit/s mono at
  // 32 kHz does; the rate 0 rows check free format, and the version 2 and 0 rows get table 4 at
  // any rate.
  const Case cases[] = {
      {3, 128, 2, 44100, 0, 27}, {3, 128, 2, 48000, 0, 27}, {3, 64, 2, 48000, 2, 8},
      {3, 64, 2, 32000, 3, 12},  {3, 64, 2, 44100, 2, 8},   {3, 192, 2, 44100, 1, 30},
      {3, 192, 1, 32000, 1, 30}, {3, 56, 1, 32000, 0, 27},  {3, 48, 1, 44100, 2, 8},
      {3, 0, 2, 44100, 2, 8},    {3, 0, 2, 32000, 3, 12},   {3, 112, 2, 48000, 0, 27},
      {2, 128, 2, 24000, 4, 30}, {0, 8, 1, 8000, 4, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kbps << " kbit/s " << c.channels << " ch " << c.rate);
    const int id = ChooseLayer2AllocTable(c.version, c.kbps, c.channels, c.rate);
    EXPECT_EQ(id, c.table);
    Layer2AllocTable table;
    // The returned limit is the first subband whose entry carries no allocation bits, as entry 27
    // of table 0 shows below.
    EXPECT_EQ(BuildLayer2AllocTable(id, &table), c.limit);
  }
}

TEST(Layer2AllocTable, EntriesGiveFieldWidthsAndCodewords) {
  Layer2AllocTable t;
  BuildLayer2AllocTable(0, &t);
  // Field widths shrink from 4 to 3 to 2 bits across subbands 0, 11 and 26.
  EXPECT_EQ(t.entry[0][0].bits, 4u);
  EXPECT_EQ(t.entry[11][0].bits, 3u);
  EXPECT_EQ(t.entry[26][0].bits, 2u);
  EXPECT_EQ(t.entry[27][0].bits, 0u);  // beyond the limit: nothing
  // Grouped codes: 3 steps in 5 bits, 5 in 7, 9 in 10.
  const Layer2AllocEntry three = t.entry[3][1], five = t.entry[3][2], nine = t.entry[3][4];
  EXPECT_EQ(three.steps, 3u);
  EXPECT_EQ(three.bits, 5u);
  EXPECT_EQ(three.group, 1u);
  EXPECT_EQ(five.bits, 7u);
  EXPECT_EQ(nine.bits, 10u);
  EXPECT_EQ(nine.quantClass, 3u);
  // 65535 steps: 16 separate bits, class 16.
  EXPECT_EQ(t.entry[0][15].steps, 65535u);
  EXPECT_EQ(t.entry[0][15].bits, 16u);
  EXPECT_EQ(t.entry[0][15].group, 3u);
  EXPECT_EQ(t.entry[0][15].quantClass, 16u);
  EXPECT_EQ(t.entry[23][3].steps, 65535u);
  // Layer II requantisation: 3 steps, code 0 and 2 give -2/3 and +2/3.
  EXPECT_NEAR((-1.0 + kLayer2QuantD[0]) * kLayer2QuantC[0], -2.0 / 3.0, 1e-10);
  EXPECT_NEAR((0.0 + 0.0 + kLayer2QuantD[0]) * kLayer2QuantC[0], 2.0 / 3.0, 1e-10);
}

}  // namespace
}  // namespace audio::test
