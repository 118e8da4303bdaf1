// The Huffman decoding of one granule where part2_3_length ends inside the
// last count1 quadruple: its code and signs count as far as the length
// reaches, and the bits after it are not taken as spectrum.
#include <gtest/gtest.h>

#include <vector>

#include "DecoderFixtures.h"
#include "decoder/BitReservoir.h"
#include "decoder/Layer3HuffmanCodes.h"
#include "decoder/Layer3ScaleFactors.h"
#include "decoder/Layer3Spectrum.h"
#include "decoder/Layer3Tables.h"

namespace audio::test {
namespace {

class BitWriter {
 public:
  void Put(u32 value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t bits_ = 0;
};

const HuffmanCode& CodeOf(const HuffmanCodeList& list, u16 value) {
  for (int i = 0; i < list.count; ++i) {
    if (list.codes[i].value == value) return list.codes[i];
  }
  ADD_FAILURE() << "no code for " << value;
  return list.codes[0];
}

TEST(Layer3Spectrum, LastQuadrupleCutByPart23Length) {
  struct Case {
    const char* name;
    int lengthAfterCode;  // part2_3_length less the code's length
    std::vector<double> firstLines;
    i32 maxBandLong;
  };
  // One quadruple of four ones with the signs +, -, +, -, then bits that
  // would decode as more nonzero quadruples.
  const Case cases[] = {
      {"code and all signs", 4, {1, -1, 1, -1}, 1},
      {"two signs missing", 2, {1, -1, 0, 0}, 1},
      {"no sign", 0, {0, 0, 0, 0}, 1},
      {"code cut short", -1, {0, 0, 0, 0}, 0},
  };
  const Layer3Tables& tables = GetLayer3Tables();
  for (int select = 0; select < 2; ++select) {
    const HuffmanCode& ones = CodeOf(kCount1Codes[select], 15);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "table " << select << ": " << c.name);
      BitWriter writer;
      writer.Put(ones.bits, ones.length);
      writer.Put(0x5, 4);
      for (int i = 0; i < 4; ++i) writer.Put(ones.bits, ones.length);
      MemoryBitStream input(writer.bytes());
      input.Reset();
      BitReservoir reservoir;
      reservoir.Fill(0, static_cast<i32>(writer.bytes().size()), input);

      GranuleInfo gi;
      gi.part2_3_length = static_cast<u32>(ones.length + c.lengthAfterCode);
      gi.count1TableSelect = static_cast<u32>(select);
      gi.gain = -210;  // a factor of 1
      const u8 store[kScaleFactorStoreSize] = {};
      std::vector<double> values(kGranuleLines, 99.0);
      ASSERT_TRUE(DecodeLayer3Spectrum(reservoir, tables, 0, store, 0, &gi, values.data()));

      EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 4), c.firstLines);
      for (int line = 4; line < kGranuleLines; ++line) ASSERT_EQ(values[line], 0.0) << line;
      EXPECT_EQ(gi.maxBandLong, c.maxBandLong);
      EXPECT_EQ(reservoir.Position(), gi.part2_3_length);
    }
  }
}

}  // namespace
}  // namespace audio::test
