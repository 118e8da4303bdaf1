// A conversion to an output it must not seek on (a pipe): the writer writes a
// form it never goes back to, with the same samples as a file gets, and a
// writer that cannot do that is refused before it writes anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/ConversionPlanner.h"
#include "api/LibraryRegistry.h"
#include "core/ByteOrder.h"
#include "core/FormatRegistry.h"
#include "core/SampleFormat.h"
#include "formats/wav/WavFormat.h"
#include "platform/File.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DataPath;
using test::ReadWholeFile;
using test::ScratchPath;

// A stereo 44.1 kHz WAV made once from an MPEG Layer II vector.
const std::string& Input() {
  static const std::string input = [] {
    const std::string path = ScratchPath("stream-input.wav");
    const std::string vector = DataPath("vectors/l2-fl12.bit");
    ConversionRequest request;
    request.inPath = vector.c_str();
    request.outPath = path.c_str();
    const FormatRegistry& registry = LibraryRegistry();
    for (int i = 0; i < registry.count(); ++i) {
      const FileFormatDesc* desc = registry.GetEntry(i);
      if (desc->openReader != nullptr && std::strcmp(desc->extension, "mp2") == 0) {
        request.readerIndex = i;
      }
    }
    EXPECT_EQ(RunConversion(registry, request), kOk);
    return path;
  }();
  return input;
}

// Converts the input into `output`, as a file or as a stream on a handle of
// that name.
ResultCode Convert(const std::string& output, const char* subFormat, int channels, u32 rate,
                   bool stream, const FormatRegistry& registry = LibraryRegistry(),
                   int writerIndex = kAutoFormat) {
  const std::string& input = Input();
  ConversionRequest request;
  request.inPath = input.c_str();
  request.outPath = output.c_str();
  test::ChooseByName(&request, registry, subFormat, writerIndex);
  request.channels = channels;
  request.rate = rate;
  if (stream) request.outStream = platform::CreateFileForWriting(output.c_str());
  return RunConversion(registry, request);
}

// Where the chunk `id` starts in a RIFF file, searching from byte 12; npos
// when it is not there.
size_t FindChunk(const Bytes& file, const char* id) {
  for (size_t at = 12; at + 8 <= file.size();) {
    if (std::memcmp(file.data() + at, id, 4) == 0) return at;
    const u32 size = ReadLe32(file.data() + at + 4);
    if (size == 0xFFFFFFFFu) break;
    at += 8 + size + (size & 1u);
  }
  return std::string::npos;
}

struct WavCase {
  const char* subFormat;
  int channels;
  u32 rate;
};

TEST(StreamOutput, WavHasOpenSizesEveryChunkBeforeTheSamplesAndTheFilesSamples) {
  const WavCase cases[] = {
      {kPcm16Name, 0, 0},     // PCM: fmt, LIST INFO, data
      {kFloat32Name, 1, 0},   // a file would have "fact"
      {kPcm8Name, 1, 11025},  // odd sample count: a file pads, a stream does not
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.subFormat);
    const std::string filePath = ScratchPath("stream-file.wav");
    const std::string streamPath = ScratchPath("stream-stream.wav");
    ASSERT_EQ(Convert(filePath, c.subFormat, c.channels, c.rate, false), kOk);
    ASSERT_EQ(Convert(streamPath, c.subFormat, c.channels, c.rate, true), kOk);
    const Bytes file = ReadWholeFile(filePath);
    const Bytes stream = ReadWholeFile(streamPath);
    ASSERT_GT(stream.size(), 44u);

    EXPECT_EQ(std::memcmp(stream.data(), "RIFF", 4), 0);
    EXPECT_EQ(ReadLe32(stream.data() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(stream.data() + 8, "WAVE", 4), 0);
    EXPECT_EQ(FindChunk(stream, "fact"), std::string::npos);
    const size_t info = FindChunk(stream, "LIST");
    const size_t streamData = FindChunk(stream, "data");
    ASSERT_NE(streamData, std::string::npos);
    EXPECT_LT(info, streamData) << "the INFO list goes before the samples";
    EXPECT_EQ(ReadLe32(stream.data() + streamData + 4), 0xFFFFFFFFu);
    // The fmt chunk is the file's.
    const size_t fileFmt = FindChunk(file, "fmt ");
    const size_t streamFmt = FindChunk(stream, "fmt ");
    ASSERT_NE(fileFmt, std::string::npos);
    ASSERT_NE(streamFmt, std::string::npos);
    EXPECT_EQ(Bytes(file.begin() + fileFmt, file.begin() + fileFmt + 8 + 16),
              Bytes(stream.begin() + streamFmt, stream.begin() + streamFmt + 8 + 16));

    // Nothing follows the samples, and they are the file's.
    const size_t fileData = FindChunk(file, "data");
    ASSERT_NE(fileData, std::string::npos);
    const u32 sampleBytes = ReadLe32(file.data() + fileData + 4);
    ASSERT_GT(sampleBytes, 1000u);
    ASSERT_EQ(stream.size(), streamData + 8 + sampleBytes);
    EXPECT_TRUE(
        std::equal(stream.begin() + streamData + 8, stream.end(), file.begin() + fileData + 8));
  }
}

TEST(StreamOutput, AuHasAnUnknownSizeAndTheFilesSamples) {
  const std::string filePath = ScratchPath("stream-file.au");
  const std::string streamPath = ScratchPath("stream-stream.au");
  ASSERT_EQ(Convert(filePath, kMuLawName, 1, 8000, false), kOk);
  ASSERT_EQ(Convert(streamPath, kMuLawName, 1, 8000, true), kOk);
  Bytes file = ReadWholeFile(filePath);
  const Bytes stream = ReadWholeFile(streamPath);
  ASSERT_EQ(stream.size(), file.size());
  ASSERT_GT(file.size(), 24u);
  EXPECT_EQ(ReadBe32(stream.data() + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ReadBe32(file.data() + 8), file.size() - ReadBe32(file.data() + 4));
  // Apart from the size the bytes are the file's.
  StoreBe32(file.data() + 8, 0xFFFFFFFFu);
  EXPECT_EQ(stream, file);
}

TEST(StreamOutput, AWriterThatCannotStreamIsRefusedBeforeItWrites) {
  FileFormatDesc seeking = WavFormatDesc();
  seeking.streams = false;
  seeking.description = "A writer that goes back";
  FormatRegistry registry;
  registry.RegisterFormat(&WavFormatDesc());
  registry.RegisterFormat(&seeking);
  int writer = -1;
  for (int i = 0; i < registry.count(); ++i) {
    if (registry.GetEntry(i) == &seeking) writer = i;
  }
  ASSERT_GE(writer, 0);
  const std::string streamPath = ScratchPath("stream-refused.wav");
  EXPECT_EQ(Convert(streamPath, nullptr, 0, 0, true, registry, writer), kUnsupportedFileFormat);
  EXPECT_TRUE(ReadWholeFile(streamPath).empty());
  // The same writer still writes files.
  EXPECT_EQ(Convert(ScratchPath("stream-refused-file.wav"), nullptr, 0, 0, false, registry, writer),
            kOk);
}

}  // namespace
}  // namespace audio
