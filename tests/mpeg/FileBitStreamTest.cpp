// FileBitStream over regions of real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/mpeg/FileBitStream.h"
#include "platform/File.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

class FileBitStreamTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a scratch file and opens it for reading.
  platform::FileHandle Open(const std::vector<std::uint8_t>& bytes) {
    // The fixture keeps one file open at a time, and each Open closes the previous one first.
    file_.Reset();  // Windows keeps an open file from being replaced
    const std::string path = ScratchPath("bitstream.bin");
    WriteWholeFile(path, bytes);
    file_.Reset(platform::OpenFileForReading(path.c_str()));
    EXPECT_TRUE(file_.IsOpen());
    // file_ keeps owning the handle, which stays valid until the next Open or the fixture's end.
    return file_.Get();
  }
  platform::ScopedFile file_;
};

TEST_F(FileBitStreamTest, OneByteRegionThenEnd) {
  FileBitStream in(Open({0xA5}), 0, 1);
  EXPECT_FALSE(in.AtEnd());
  EXPECT_EQ(in.ReadBits(8), 0xA5u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_FALSE(in.PastEnd());
  // A read past the region yields zeros but still moves the position, from 8 to 16, and sets
  // PastEnd.
  EXPECT_EQ(in.ReadBits(8), 0u);
  EXPECT_EQ(in.BitPosition(), 16u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(in.PastEnd());
}

TEST_F(FileBitStreamTest, UnreadBitsComeBackFirst) {
  FileBitStream in(Open({0xB3, 0x5C, 0x00}), 0, 3);
  const u32 v = in.ReadBits(11);
  // 0xB3 and the top three bits of 0x5C.
  EXPECT_EQ(v, 0x59Au);  // 1011 0011 010
  // Pushes back the low five bits of v, moving the position from 11 to 6.
  in.UnreadBits(v, 5);
  EXPECT_EQ(in.BitPosition(), 6u);
  EXPECT_EQ(in.ReadBits(5), v & 31u);
  EXPECT_EQ(in.BitPosition(), 11u);
  // Bits 11 to 15 are the low five bits of 0x5C, 11100.
  EXPECT_EQ(in.ReadBits(5), 0x1Cu);  // the rest of 0x5C
}

TEST_F(FileBitStreamTest, ReadsOnlyItsRegionAndResetsToItsStart) {
  // Bytes outside [2, 6) must never be delivered.
  FileBitStream in(Open({0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE}), 2, 4);
  EXPECT_EQ(in.ReadBits(12), 0x123u);
  // Reset rewinds to the region's start, file byte 2, and later also clears PastEnd.
  in.Reset();
  EXPECT_EQ(in.BitPosition(), 0u);
  EXPECT_EQ(in.ReadBits(16), 0x1234u);
  EXPECT_EQ(in.ReadBits(16), 0x5678u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(in.ReadBits(8), 0u);
  EXPECT_TRUE(in.PastEnd());
  in.Reset();
  EXPECT_FALSE(in.PastEnd());
  EXPECT_EQ(in.ReadBits(8), 0x12u);
}

TEST_F(FileBitStreamTest, SetRegionNarrowsAndRewinds) {
  FileBitStream in(Open({0x01, 0x02, 0x03, 0x04}), 0, 4);
  EXPECT_EQ(in.ReadBits(8), 0x01u);
  // SetRegion rewinds to the new start even after a read.
  in.SetRegion(1, 2);
  EXPECT_EQ(in.dataStart(), 1u);
  EXPECT_EQ(in.dataLength(), 2u);
  EXPECT_EQ(in.ReadBits(16), 0x0203u);
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(FileBitStreamTest, CrossesBufferBoundariesAndLongReads) {
  std::vector<std::uint8_t> bytes(3 * FileBitStream::kBufferSize + 17);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  FileBitStream in(Open(bytes), 0, static_cast<u32>(bytes.size()));
  // Odd-sized reads drift across every byte and buffer boundary.
  u32 bit = 0;
  const auto expected = [&bytes](u32 pos, int n) {
    u32 v = 0;
    // Bits are taken most significant first within each byte.
    for (int i = 0; i < n; ++i, ++pos) v = (v << 1) | ((bytes[pos >> 3] >> (7 - (pos & 7))) & 1);
    return v;
  };
  const int sizes[] = {3, 13, 1, 24, 7, 32, 9};
  // The loop stops while 32 bits still remain, so no read reaches past the data.
  for (int k = 0; bit + 32 <= bytes.size() * 8; ++k) {
    const int n = sizes[k % 7];
    ASSERT_EQ(in.ReadBits(n), expected(bit, n)) << "at bit " << bit;
    bit += static_cast<u32>(n);
  }
  EXPECT_FALSE(in.PastEnd());
}

TEST_F(FileBitStreamTest, RegionBeyondTheFileEndsWithTheFile) {
  // The region claims 100 bytes, the file holds 3 after the start.
  FileBitStream in(Open({0x00, 0xAB, 0xCD, 0xEF}), 1, 100);
  EXPECT_EQ(in.ReadBits(24), 0xABCDEFu);
  // The region ends where the file ends, after three bytes; reads beyond give zeros.
  EXPECT_EQ(in.ReadBits(8), 0u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(in.PastEnd());
}

}  // namespace
}  // namespace audio::test
