// The reservoir takes a frame's main data in whole bytes; what it holds must
// be what reading the frame eight bits at a time gives, at every bit position
// and when the frame runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decoder/BitReservoir.h"
#include "decoder/FrameDataInput.h"

namespace audio::test {
namespace {

std::vector<u8> Counting(u32 size) {
  std::vector<u8> bytes(size);
  for (u32 i = 0; i < size; ++i) bytes[i] = static_cast<u8>(0x5A ^ (i * 37));
  return bytes;
}

TEST(FrameDataInputBytes, DeliverWhatEightBitReadsDeliver) {
  const std::vector<u8> data = Counting(40);
  struct Case {
    int skipBits;  // read before the bytes
    u32 asked;
  };
  // On and off byte boundaries, inside the data, up to its end, past it.
  const Case cases[] = {{0, 10}, {0, 40}, {0, 60}, {3, 10}, {3, 39}, {3, 60}, {8, 39}, {13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "skip " << c.skipBits << " ask " << c.asked);
    FrameDataInput bulk;
    FrameDataInput single;
    bulk.Set(data.data(), static_cast<u32>(data.size()));
    single.Set(data.data(), static_cast<u32>(data.size()));
    if (c.skipBits > 0) {
      bulk.ReadBits(c.skipBits);
      single.ReadBits(c.skipBits);
    }
    std::vector<u8> got(c.asked + 1, 0xEE);
    const u32 count = bulk.ReadBytes(got.data(), c.asked);
    const u32 whole = (static_cast<u32>(data.size()) * 8 - c.skipBits) / 8;
    EXPECT_EQ(count, std::min(c.asked, whole));
    for (u32 i = 0; i < count; ++i) ASSERT_EQ(got[i], single.ReadBits(8)) << "byte " << i;
    EXPECT_EQ(got[count], 0xEE) << "wrote past what it returned";
    EXPECT_EQ(bulk.BitPosition(), single.BitPosition());
    EXPECT_FALSE(bulk.PastEnd());
  }
}

TEST(BitReservoirFill, HoldsTheFrameBytesAndNoticesTheirEnd) {
  const std::vector<u8> data = Counting(30);
  for (const i32 asked : {20, 30, 35}) {
    SCOPED_TRACE(asked);
    FrameDataInput input;
    input.Set(data.data(), static_cast<u32>(data.size()));
    input.ReadBits(16);  // side information before the main data
    BitReservoir reservoir;
    reservoir.Fill(0, asked, input);
    const i32 held = asked < 28 ? asked : 28;
    for (i32 i = 0; i < asked; ++i) {
      const u32 expected = i < held ? data[2 + i] : 0u;  // missing bytes read as zeros
      ASSERT_EQ(reservoir.Bits(8), expected) << "byte " << i;
    }
    EXPECT_EQ(input.PastEnd(), asked > 28);
  }
}

}  // namespace
}  // namespace audio::test
