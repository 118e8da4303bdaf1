// FileBitStream hands whole bytes over in blocks; what it delivers, and where
// it says the data ends, must be what reading 8 bits at a time gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/mpeg/FileBitStream.h"
#include "platform/File.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

struct Step {
  std::vector<std::uint8_t> bytes;
  u32 count;
  u32 position;
  bool atEnd;
  bool pastEnd;
};

// Reads `sizes` in turn; `byteAtATime` takes the path of one 8-bit read per
// byte. `unreadAt` >= 0 reads 5 bits and pushes them back before that step.
std::vector<Step> ReadAll(FileBitStream& in, const std::vector<u32>& sizes, bool byteAtATime,
                          int unreadAt) {
  std::vector<Step> steps;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (static_cast<int>(i) == unreadAt) in.UnreadBits(in.ReadBits(5), 5);
    Step step;
    step.bytes.assign(sizes[i], 0xEE);
    step.count = byteAtATime ? in.BitStreamInput::ReadBytes(step.bytes.data(), sizes[i])
                             : in.ReadBytes(step.bytes.data(), sizes[i]);
    step.bytes.resize(step.count);
    step.position = in.BitPosition();
    step.atEnd = in.AtEnd();
    step.pastEnd = in.PastEnd();
    steps.push_back(step);
  }
  return steps;
}

TEST(FileBitStreamBlockRead, DeliversWhatByteReadsDeliver) {
  std::vector<std::uint8_t> file(10000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const std::string path = ScratchPath("block-read.bin");
  WriteWholeFile(path, file);

  struct Case {
    const char* what;
    u32 start;
    u32 length;
    int unreadAt;
  } cases[] = {
      {"a region across buffer refills", 7, 9001, -1},   {"the whole file", 0, 10000, -1},
      {"a region longer than the file", 5000, 8000, -1}, {"an empty region", 100, 0, -1},
      {"bits pushed back before a block", 3, 6000, 2},
  };
  const std::vector<u32> sizes = {1, 3, 4095, 4, 5000, 2, 4096, 700, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ScopedFile a(platform::OpenFileForReading(path.c_str()));
    platform::ScopedFile b(platform::OpenFileForReading(path.c_str()));
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    FileBitStream blocks(a.Get(), c.start, c.length);
    FileBitStream bytes(b.Get(), c.start, c.length);
    const std::vector<Step> got = ReadAll(blocks, sizes, false, c.unreadAt);
    const std::vector<Step> want = ReadAll(bytes, sizes, true, c.unreadAt);
    ASSERT_EQ(got.size(), want.size());
    u32 delivered = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(got[i].bytes, want[i].bytes);
      EXPECT_EQ(got[i].count, want[i].count);
      EXPECT_EQ(got[i].position, want[i].position);
      EXPECT_EQ(got[i].atEnd, want[i].atEnd);
      EXPECT_EQ(got[i].pastEnd, want[i].pastEnd);
      delivered += got[i].count;
    }
    // Every byte of the region that the file holds comes, and no other.
    u32 asked = 0;
    for (u32 size : sizes) asked += size;
    const u32 inFile = c.start < file.size() ? static_cast<u32>(file.size()) - c.start : 0;
    EXPECT_EQ(delivered, std::min({c.length, inFile, asked}));
    if (c.unreadAt < 0) {
      std::vector<std::uint8_t> joined;
      for (const Step& step : got)
        joined.insert(joined.end(), step.bytes.begin(), step.bytes.end());
      EXPECT_TRUE(std::equal(joined.begin(), joined.end(), file.begin() + c.start));
    }
  }
}

}  // namespace
}  // namespace audio::test
