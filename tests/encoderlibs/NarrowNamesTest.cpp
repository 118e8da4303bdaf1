// The MP3 library rewrites its header by opening the finished file by a
// narrow name. A name it cannot be given (on Windows: outside the ANSI code
// page, on a volume without short names) goes through a scratch copy of the
// first frame instead; the file comes out byte for byte as under a name the
// library can open. ScopedNoNarrowNames makes every platform take that way.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EncoderLibsFixtures.h"
#include "api/Audio.h"
#include "platform/File.h"
#include "platform/PathEncoding.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a file by a UTF-8 name, as the library opens it.
Bytes ReadUtf8File(const std::string& path) {
  const platform::ScopedUtf8Paths utf8;
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  Bytes bytes;
  if (!file.IsOpen()) return bytes;
  std::uint8_t block[65536];
  std::uint32_t got = 0;
  while (platform::FileRead(file.Get(), block, sizeof block, &got) && got > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  return bytes;
}

struct NarrowNameCase {
  const char* name;
  const char* writer;  // text of the writer's description; nullptr: by extension
  const char* title;   // set on a writer handle: an ID3 tag in front of the frames
};

const NarrowNameCase kCases[] = {
    {"Constant", nullptr, nullptr},
    {"Variable", "Variable Bit Rate", nullptr},
    {"Tagged", nullptr, "\xe6\x97\xa5\xe6\x9c\xac"},
};

class NarrowNames : public testing::TestWithParam<NarrowNameCase> {};

// Writes `input` as MP3 at `path` (UTF-8) the way the case says.
int WriteMp3(const NarrowNameCase& c, const std::string& input, const std::string& path) {
  AudioOptions options = {};
  options.size = sizeof options;
  options.writer = c.writer;
  options.quantizer = -1;
  if (c.title == nullptr) return audioConvert(input.c_str(), path.c_str(), &options);
  AudioReader* reader = nullptr;
  int result = audioOpenReader(input.c_str(), nullptr, &reader);
  if (result != 0) return result;
  AudioWriter* writer = nullptr;
  result = audioOpenWriter(path.c_str(), static_cast<int>(kInputRate), 2, &options, &writer);
  if (result == 0) result = audioSetTag(writer, "title", c.title);
  std::vector<float> block(2 * 4096);
  int got = 0;
  while (result == 0 && (got = audioReadFloat(reader, block.data(), 4096)) > 0) {
    if (audioWriteFloat(writer, block.data(), got) != got) result = -1;
  }
  if (got < 0) result = got;
  audioCloseReader(reader);
  if (writer == nullptr) return result;
  if (result != 0) {
    audioAbortWriter(writer);
    return result;
  }
  return audioCloseWriter(writer);
}

TEST_P(NarrowNames, TheFileIsTheSameAsUnderAPlainName) {
  const NarrowNameCase& c = GetParam();
  const std::string input = ScratchPath("narrow-input.wav");
  WriteInputWav(input);
  const std::string plain = ScratchPath(std::string("plain-") + c.name + ".mp3");
  const std::string wide = ScratchPath(std::string("Gr\xc3\xbc\xc3\x9f"
                                                   "e \xe6\x97\xa5\xe6\x9c\xac-") +
                                       c.name + ".mp3");
  ASSERT_EQ(WriteMp3(c, input, plain), 0);
  {
    const platform::ScopedNoNarrowNames noNarrowNames;
    ASSERT_EQ(WriteMp3(c, input, wide), 0);
  }
  const Bytes expected = ReadUtf8File(plain);
  const Bytes actual = ReadUtf8File(wide);
  ASSERT_GT(expected.size(), 4096u);
  EXPECT_TRUE(actual == expected) << actual.size() << " bytes against " << expected.size();
  // The library did write its header into both: the first frame, after
  // the ID3 tag, carries it.
  const std::string head(actual.begin(), actual.begin() + 4096);
  EXPECT_TRUE(head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowNames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NarrowNameCase>& param) {
                           return std::string(param.param.name);
                         });

#if !defined(_WIN32)
// Without a scratch file the header cannot be written: a failure, and
// nothing at the path.
TEST(NarrowNamesWithoutScratch, FailAndLeaveNoFile) {
  const std::string input = ScratchPath("narrow-input.wav");
  WriteInputWav(input);
  const std::string path = ScratchPath("\xe2\x82\xac-no-scratch.mp3");
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous != nullptr ? previous : "";
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ::setenv("TMPDIR", (std::string(here) + "/no such folder").c_str(), 1);
  int result = 0;
  {
    const platform::ScopedNoNarrowNames noNarrowNames;
    result = WriteMp3(kCases[0], input, path);
  }
  if (previous != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(static_cast<unsigned>(result), 0x80040206u);
  EXPECT_FALSE(FileExists(path));
}
#endif

}  // namespace
}  // namespace audio::test
