// The Layer III tables: band layouts of the nine sample rates, the coded-order
// band maps and the Huffman lookups built from the standard's code lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoder/BitReservoir.h"
#include "decoder/BitStreamInput.h"
#include "decoder/Layer3HuffmanCodes.h"
#include "decoder/Layer3Tables.h"

namespace audio::test {
namespace {

TEST(Layer3Tables, BandsCoverTheGranuleAtEveryRate) {
  const Layer3Tables& t = GetLayer3Tables();
  for (int rate = 0; rate < 9; ++rate) {
    SCOPED_TRACE(rate);
    const BandLayout& b = t.bands[rate];
    EXPECT_EQ(b.longStart[kLongBands], kGranuleLines);
    EXPECT_EQ(b.shortStart[kShortBands], kGranuleLines);
    const BandMaps& m = t.maps[rate];
    // Each map walks all 576 lines exactly once.
    for (const auto& [map, count] : {std::pair<const BandMapEntry*, int>{m.longMap, kLongBands},
                                     {m.shortMap, 3 * kShortBands},
                                     {m.mixedMap, m.mixedCount}}) {
      std::vector<int> hits(kGranuleLines, 0);
      for (int e = 0; e < count; ++e) {
        const int step = map[e].window == 3 ? 1 : 3;
        for (int k = 0; k < 2 * map[e].pairs; ++k) {
          const int line = map[e].firstLine + k * step;
          ASSERT_LT(line, kGranuleLines);
          ++hits[static_cast<std::size_t>(line)];
        }
      }
      for (int line = 0; line < kGranuleLines; ++line) ASSERT_EQ(hits[line], 1) << line;
    }
    // A mixed block's long part ends where its short part begins.
    const BandMapEntry& firstShort = m.mixedMap[m.mixedLongBands];
    EXPECT_EQ(firstShort.band, 3);
    EXPECT_EQ(firstShort.firstLine, b.longStart[m.mixedLongBands]);
    EXPECT_EQ(b.longStart[m.mixedLongBands], b.shortStart[3]);
  }
  // At 44.1 kHz a mixed block's long part is lines 0 to 35.
  EXPECT_EQ(t.maps[0].mixedLongBands, 8);
  EXPECT_EQ(t.bands[0].longStart[8], 36);
}

TEST(Layer3Tables, RequantisationTables) {
  const Layer3Tables& t = GetLayer3Tables();
  EXPECT_EQ(t.power[0], 0.0);
  EXPECT_EQ(t.power[1], 1.0);
  EXPECT_NEAR(t.power[8], 16.0, 1e-12);
  EXPECT_NEAR(t.power[8206], std::pow(8206.0, 4.0 / 3.0), 1e-6);
  EXPECT_EQ(t.gain[256 - 210], 1.0);  // global_gain 210 is unity
  EXPECT_NEAR(t.gain[256 - 210 + 4], 0.5, 1e-15);
}

// A bit source for the reservoir holding `bits` of a code, left-aligned.
class CodeBits final : public BitStreamInput {
 public:
  CodeBits(u32 code, int length) : value_(code << (32 - length)) {}
  u32 Reset() override { return 0; }
  u32 ReadBits(int n) override {
    const u32 v = value_ >> (32 - n);
    value_ <<= n;
    return v;
  }
  void UnreadBits(u32, int) override {}
  u32 BitPosition() const override { return 0; }
  bool AtEnd() const override { return false; }
  bool PastEnd() const override { return false; }

 private:
  u32 value_;
};

TEST(Layer3Tables, HuffmanLookupsDecodeEveryCode) {
  const Layer3Tables& t = GetLayer3Tables();
  EXPECT_LE(t.nodeCount, kHuffmanNodeCapacity);
  const auto check = [&t](const HuffmanCodeList& list, const HuffmanLookup& lookup) {
    ASSERT_NE(lookup.nodes, nullptr);
    for (int i = 0; i < list.count; ++i) {
      const HuffmanCode& c = list.codes[i];
      CodeBits source(c.bits, c.length);
      BitReservoir reservoir;
      reservoir.Fill(0, 4, source);
      const u64 window = reservoir.Peek64();
      HuffmanNode node = lookup.nodes[window >> (64 - lookup.rootWidth)];
      while (node.width != 0) {
        node = t.nodes[node.value + ((window << node.length) >> (64 - node.width))];
      }
      ASSERT_EQ(node.value, c.value) << "code " << i;
      ASSERT_EQ(node.length, c.length) << "code " << i;
    }
  };
  for (int table = 0; table < 32; ++table) {
    SCOPED_TRACE(table);
    if (kBigValueCodes[table].codes == nullptr) {
      EXPECT_EQ(t.bigValue[table].nodes, nullptr);  // tables 0, 4, 14: no bits, zeros
      continue;
    }
    check(kBigValueCodes[table], t.bigValue[table]);
  }
  check(kCount1Codes[0], t.count1[0]);
  check(kCount1Codes[1], t.count1[1]);
  const u8 linbits[] = {1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
  for (int table = 16; table < 32; ++table) EXPECT_EQ(t.linbits[table], linbits[table - 16]);
}

// Gives each of `magnitudes` the sign that its bit in `signs` says: one bit
// per nonzero magnitude, the first value's highest, as the stream orders them.
std::vector<int> Signed(const std::vector<int>& magnitudes, u32 signs, int signCount) {
  std::vector<int> values;
  int bit = signCount;
  for (const int m : magnitudes) {
    if (m == 0) {
      values.push_back(0);
      continue;
    }
    --bit;
    values.push_back(((signs >> bit) & 1) != 0 ? -m : m);
  }
  return values;
}

// The first-look tables decode every code that fits in them together with
// its sign bits, under every combination of signs; the codes that do not fit
// and the 15s that take linbits are marked for the lookup instead.
TEST(Layer3Tables, FirstLookTablesDecodeCodesWithTheirSigns) {
  const Layer3Tables& t = GetLayer3Tables();
  for (int table = 0; table < 32; ++table) {
    SCOPED_TRACE(table);
    const HuffmanCodeList& list = kBigValueCodes[table];
    const HuffmanPairEntry* pairs = t.pairs[table];
    if (list.codes == nullptr) {
      EXPECT_EQ(pairs, nullptr);
      continue;
    }
    ASSERT_NE(pairs, nullptr);
    int decoded = 0;
    for (int i = 0; i < list.count; ++i) {
      const HuffmanCode& c = list.codes[i];
      const std::vector<int> magnitudes = {c.value >> 4, c.value & 15};
      const int signCount = (magnitudes[0] != 0) + (magnitudes[1] != 0);
      const int length = c.length + signCount;
      const bool escape = t.linbits[table] > 0 && (magnitudes[0] == 15 || magnitudes[1] == 15);
      for (u32 s = 0; s < (1u << signCount); ++s) {
        SCOPED_TRACE(testing::Message() << "code " << i << " signs " << s);
        const u32 bits = (c.bits << signCount) | s;
        const u32 index = length <= kPairPeekBits ? bits << (kPairPeekBits - length)
                                                  : bits >> (length - kPairPeekBits);
        const HuffmanPairEntry& e = pairs[index];
        if (escape || length > kPairPeekBits) {
          EXPECT_EQ(e.length, 0);
          continue;
        }
        ASSERT_EQ(e.length, length);
        EXPECT_EQ(std::vector<int>({e.x, e.y}), Signed(magnitudes, s, signCount));
        ++decoded;
      }
    }
    // The look is wide enough for the short codes, which are the common ones.
    EXPECT_GT(decoded, 0);
  }

  for (int select = 0; select < 2; ++select) {
    SCOPED_TRACE(select);
    const HuffmanCodeList& list = kCount1Codes[select];
    for (int i = 0; i < list.count; ++i) {
      const HuffmanCode& c = list.codes[i];
      std::vector<int> magnitudes;
      for (int k = 3; k >= 0; --k) magnitudes.push_back((c.value >> k) & 1);
      const int signCount = magnitudes[0] + magnitudes[1] + magnitudes[2] + magnitudes[3];
      const int length = c.length + signCount;
      ASSERT_LE(length, kQuadPeekBits);
      for (u32 s = 0; s < (1u << signCount); ++s) {
        SCOPED_TRACE(testing::Message() << "code " << i << " signs " << s);
        const HuffmanQuadEntry& e =
            t.quads[select][((c.bits << signCount) | s) << (kQuadPeekBits - length)];
        EXPECT_EQ(e.length, length);
        EXPECT_EQ(e.codeLength, c.length);
        EXPECT_EQ(std::vector<int>(e.value, e.value + 4), Signed(magnitudes, s, signCount));
        // The row the decoder copies holds the same values.
        ASSERT_LT(e.tuple, kQuadTupleCount);
        const double* row = t.quadValues[e.tuple];
        EXPECT_EQ(std::vector<double>(row, row + 4), std::vector<double>(e.value, e.value + 4));
      }
    }
  }
  // A signed magnitude is exactly the negated power.
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(t.signedPower[15 + i], t.power[i]);
    EXPECT_EQ(t.signedPower[15 - i], -t.power[i]);
  }
  EXPECT_EQ(t.signedPower[15], 0.0);
}

}  // namespace
}  // namespace audio::test
