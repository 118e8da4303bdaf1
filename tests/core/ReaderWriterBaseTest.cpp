// The file reader and writer bases: every stored sample format in both byte
// orders, block delivery, titles, seeking and sub-format choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/Quantizer.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio {
namespace {

// The description accepts every sample format as a sub-format and up to 8 channels; tests copy it
// and narrow these.
FileFormatDesc RawDesc() {
  FileFormatDesc desc;
  desc.extension = "raw";
  desc.description = "Raw samples";
  desc.subFormats = kSampleFormatList;
  desc.maxChannels = 8;
  return desc;
}

// Reads headerless samples whose layout the test sets.
class RawReader : public FileReaderSource {
 public:
  RawReader(FileHandle file, const char* path, const FileFormatDesc* desc)
      : FileReaderSource(file, path, desc) {}
  // Open only derives settings from sampleFormat, so a test must set sampleFormat and the other
  // layout fields before calling it.
  ResultCode Open() override { return SetBitsFromSampleFormat(); }
};

// Writes headerless samples.
class RawWriter : public FileWriterSink {
 public:
  RawWriter(FileHandle file, const char* subFormat, const FileFormatDesc* desc)
      : FileWriterSink(file, nullptr, test::SettingsFor(desc, subFormat), desc) {}
  // Each step runs only if the one before it succeeded, and the first failure is returned: format
  // check, then preparation, then pulling all the data.
  ResultCode Run() override {
    ResultCode result = CheckFormat();
    if (Succeeded(result)) result = Prepare();
    if (Succeeded(result)) result = PullSink::Run();
    return result;
  }
};

// Delivers a fixed planar signal in blocks of a chosen size.
class SignalSource : public TaggedSource {
 public:
  // The first inner vector fixes the frame count, so the signal needs at least one channel and no
  // channel may be shorter than the first.
  SignalSource(std::vector<std::vector<float>> signal, u32 block)
      : TaggedSource("Signal source"), signal_(std::move(signal)) {
    channels = static_cast<u32>(signal_.size());
    frames = static_cast<u32>(signal_[0].size());
    blockFrames = block;
  }
  // Rewinding here lets a second run deliver the whole signal again.
  ResultCode Start() override {
    next_ = 0;
    return kOk;
  }
  // One block per call, n = min(blockFrames, frames left): 9 frames in blocks of 4 give 4, 4 and
  // 1. EndOfStream follows only the block that reaches the end, and only if its Write succeeded.
  ResultCode Process() override {
    const u32 n = std::min<u32>(blockFrames, frames - next_);
    std::vector<float*> pointers;
    for (auto& channel : signal_) pointers.push_back(channel.data() + next_);
    ResultCode result = peer()->Write(pointers.data(), n);
    next_ += n;
    if (Succeeded(result) && next_ == frames) result = peer()->EndOfStream();
    return result;
  }

 private:
  std::vector<std::vector<float>> signal_;
  u32 next_ = 0;
};

// Records every block it receives.
class RecordingSink : public PullSink {
 public:
  RecordingSink() : PullSink("Recording sink") {}
  // The channel count is taken from the upstream format on each call. The planes are sized on the
  // first block, and every block is appended, with its length kept in blocks for checks of block
  // sizes.
  ResultCode Write(float** data, u32 frames) override {
    const auto [total, channels, rate, block] = peer()->GetFormat();
    if (received.empty()) received.resize(channels);
    for (u32 c = 0; c < channels; ++c) {
      received[c].insert(received[c].end(), data[c], data[c] + frames);
    }
    blocks.push_back(frames);
    return kOk;
  }
  std::vector<std::vector<float>> received;
  std::vector<u32> blocks;
};

// One parameter of the round trip: a stored format name and the byte order and signedness to write
// and read it with.
struct Layout {
  const char* format;
  bool bigEndian;
  bool unsignedSamples;
};

// The value the reader must give for what the writer stored from x (with the
// rounding quantizer).
float Expected(const char* format, float x) {
  // This follows the rounding quantizer: y = (2^(bits-1) - 0.5)·x - 0.5, rounded half away from
  // zero and clamped. At 16 bits, 0.5 gives y = 16383.25 and so 16383, while 1.5 clamps to 32767.
  const auto quantized = [x](int bits) {
    const double full = std::ldexp(1.0, bits - 1);
    const double y = (full - 0.5) * x - 0.5;
    double r = std::trunc(std::fabs(y) + 0.5);
    r = y < 0 ? -r : r;
    return std::min(std::max(r, -full), full - 1);
  };
  const std::string name = format;
  if (name == kPcm8Name) return static_cast<float>(quantized(8) + 0.5f) * kScale8;
  if (name == kPcm16Name) return Int16ToFloat(static_cast<int>(quantized(16)));
  // 24-bit values are scaled by 256 into the 32-bit range and then decoded like 32-bit samples.
  if (name == kPcm24Name) {
    return static_cast<float>((quantized(24) * 256.0 + 0.5) * kScale32);
  }
  // 32-bit samples are not taken from quantized; x·2^31 is truncated and clamped, so 1.0 stores
  // 2147483647.
  if (name == kPcm32Name) {
    const double v = std::min(std::max(std::trunc(x * 2147483648.0), -2147483648.0), 2147483647.0);
    return static_cast<float>((v + 0.5) * kScale32);
  }
  return x;  // float formats; G.711 is checked by tolerance
}

class BaseRoundTrip : public ::testing::TestWithParam<Layout> {};

// Two channels, the right one being -0.5 times the left, are written with the layout and read back
// with the same layout. Each sample must match exactly, or within 0.03 for the two G.711 laws.
TEST_P(BaseRoundTrip, WritesAndReadsBackEverySample) {
  const Layout layout = GetParam();
  // Expected assumes rounding, so mode 0 is set for the whole process and the previous mode comes
  // back at the end of the scope.
  const test::ScopedQuantizerMode rounding(0);
  const FileFormatDesc desc = RawDesc();
  const std::vector<float> left = {0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 0.001f, 1.5f, -1.5f, 0.7071f};
  std::vector<float> right;
  for (float x : left) right.push_back(-x * 0.5f);
  const std::string path = test::ScratchPath("base-roundtrip.raw");

  {
    auto* source = new SignalSource({left, right}, 4);  // blocks of 4, 4 and 1
    auto* writer =
        new RawWriter(platform::CreateFileForWriting(path.c_str()), layout.format, &desc);
    writer->bigEndian = layout.bigEndian;
    writer->unsignedSamples = layout.unsignedSamples;
    Connect(source, writer);
    ASSERT_EQ(writer->Run(), kOk);
    // Both the announced count and the written count must be the 9 frames of the signal.
    EXPECT_EQ(writer->GetAnnouncedFrames(), left.size());
    EXPECT_EQ(writer->writtenFrames, left.size());
    // The writer is released inside this scope, before the file is opened again for reading.
    writer->Release();
  }

  // With no header to read, every layout field is copied from what the writer used.
  auto* reader = new RawReader(platform::OpenFileForReading(path.c_str()), path.c_str(), &desc);
  reader->sampleFormat = layout.format;
  reader->bigEndian = layout.bigEndian;
  reader->unsignedSamples = layout.unsignedSamples;
  reader->channels = 2;
  reader->frames = static_cast<u32>(left.size());
  ASSERT_EQ(reader->Open(), kOk);
  auto* sink = new RecordingSink();
  Connect(reader, sink);
  ASSERT_EQ(sink->Run(), kOk);
  ASSERT_EQ(sink->received.size(), 2u);
  for (size_t i = 0; i < left.size(); ++i) {
    const std::string name = layout.format;
    const float tolerance = (name == kMuLawName || name == kALawName) ? 0.03f : 0.0f;
    const float wantLeft = Expected(layout.format, left[i]);
    const float wantRight = Expected(layout.format, right[i]);
    if (tolerance == 0.0f) {
      EXPECT_EQ(sink->received[0][i], wantLeft) << layout.format << " sample " << i;
      EXPECT_EQ(sink->received[1][i], wantRight) << layout.format << " sample " << i;
    } else {
      // Expected values are clamped to ±1 because 1.5 and -1.5 cannot come back beyond full scale
      // in G.711.
      EXPECT_NEAR(sink->received[0][i], std::min(std::max(wantLeft, -1.0f), 1.0f), tolerance);
      EXPECT_NEAR(sink->received[1][i], std::min(std::max(wantRight, -1.0f), 1.0f), tolerance);
    }
  }
  sink->Release();
}

// Covers each integer width signed and unsigned and in both byte orders, both float widths in both
// orders, and the two G.711 laws in one layout each.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, BaseRoundTrip,
    ::testing::Values(Layout{kPcm8Name, false, false}, Layout{kPcm8Name, false, true},
                      Layout{kPcm16Name, false, false}, Layout{kPcm16Name, true, false},
                      Layout{kPcm16Name, false, true}, Layout{kPcm24Name, false, false},
                      Layout{kPcm24Name, true, true}, Layout{kPcm32Name, false, false},
                      Layout{kPcm32Name, true, false}, Layout{kFloat32Name, false, false},
                      Layout{kFloat32Name, true, false}, Layout{kFloat64Name, false, false},
                      Layout{kFloat64Name, true, false}, Layout{kMuLawName, false, false},
                      Layout{kALawName, false, false}));

// Little-endian 16-bit 0x8000 maps to -1, 0x0000 to half a step above zero, and 0x7FFF to 1.
TEST(StoredToPlanar, MapsTheIntegerRangesOntoPlusMinusOne) {
  float left[3], right[3];
  float* out[2] = {left, right};
  const u8 pcm16[] = {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F};
  StoredToPlanar(SampleFormat::kPcm16, false, pcm16, 3, 1, out);
  EXPECT_EQ(left[0], -1.0f);
  EXPECT_NEAR(left[1], 1.5259e-05f, 1e-9f);
  EXPECT_EQ(left[2], 1.0f);

  // In offset binary 0x80 is the middle, so it gives half an 8-bit step above zero, about 0.0039.
  const u8 offsetBinary[] = {0x80, 0x00, 0xFF};
  StoredToPlanar(SampleFormat::kPcm8, true, offsetBinary, 3, 1, out);
  EXPECT_NEAR(left[0], 0.0039f, 1e-4f);
  EXPECT_EQ(left[1], -1.0f);
  EXPECT_EQ(left[2], 1.0f);

  const u8 pcm24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
  // One frame of two 24-bit channels: the samples are interleaved, so the second three bytes go to
  // the right plane.
  StoredToPlanar(SampleFormat::kPcm24, false, pcm24, 1, 2, out);
  EXPECT_EQ(left[0], -1.0f);
  EXPECT_NEAR(right[0], 1.0f, 1e-6f);
}

// A 3-byte sample is reversed, while widths of 5 and 1 leave the output bytes as they were.
TEST(SwapSampleBytes, HandlesTheKnownWidthsOnly) {
  u8 bytes[] = {1, 2, 3};
  u8 out[3] = {9, 9, 9};
  SwapSampleBytes(out, bytes, 1, 3);
  EXPECT_EQ(std::vector<u8>(out, out + 3), (std::vector<u8>{3, 2, 1}));
  u8 untouched[5] = {9, 9, 9, 9, 9};
  const u8 five[5] = {1, 2, 3, 4, 5};
  SwapSampleBytes(untouched, five, 1, 5);
  SwapSampleBytes(untouched, five, 1, 1);
  EXPECT_EQ(std::vector<u8>(untouched, untouched + 5), (std::vector<u8>(5, 9)));
}

// Unsigned -1 and +1 store the ends of the range, 0x0000 and 0xFFFF. The third x rounds to exactly
// 0x1234, since y = 0x1234 + 0.5 - 0.5, and big-endian puts the high byte first.
TEST(WriterStorage, OffsetBinaryAndByteOrderAreExact) {
  const test::ScopedQuantizerMode rounding(0);
  const FileFormatDesc desc = RawDesc();
  const struct {
    bool bigEndian;
    bool unsignedSamples;
    float x;
    std::vector<u8> bytes;
  } cases[] = {
      {false, true, -1.0f, {0x00, 0x00}},
      {false, true, 1.0f, {0xFF, 0xFF}},
      {true, false, static_cast<float>((0x1234 + 0.5) / 32767.5), {0x12, 0x34}},
  };
  for (const auto& c : cases) {
    const std::string path = test::ScratchPath("storage.raw");
    auto* source = new SignalSource({{c.x}}, 1);
    auto* writer = new RawWriter(platform::CreateFileForWriting(path.c_str()), kPcm16Name, &desc);
    writer->bigEndian = c.bigEndian;
    writer->unsignedSamples = c.unsignedSamples;
    Connect(source, writer);
    ASSERT_EQ(writer->Run(), kOk);
    writer->Release();
    EXPECT_EQ(test::ReadWholeFile(path), c.bytes);
  }
}

// Sub-format names must match exactly: a trailing space or a change of case is refused, and 3
// channels exceed the limit of 2.
TEST(WriterChecks, SubFormatAndChannelRange) {
  FileFormatDesc desc = RawDesc();
  desc.maxChannels = 2;
  const struct {
    const char* subFormat;
    u32 channels;
    ResultCode result;
  } cases[] = {{"PCM 16-bit", 2, kOk},
               {"PCM 16-bit ", 2, kUnsupportedDataFormat},
               {"pcm 16-bit", 2, kUnsupportedDataFormat},
               {"PCM 16-bit", 3, kUnsupportedChannelFormat}};
  for (const auto& c : cases) {
    const std::string path = test::ScratchPath("checks.raw");
    auto* source = new SignalSource(std::vector<std::vector<float>>(c.channels, {0.0f}), 1);
    auto* writer = new RawWriter(platform::CreateFileForWriting(path.c_str()), c.subFormat, &desc);
    // Before Connect there is no upstream format to check, so the call is refused as out of
    // sequence.
    EXPECT_EQ(writer->CheckFormat(), kInvalidSequence);  // not linked yet
    Connect(source, writer);
    EXPECT_EQ(writer->CheckFormat(), c.result) << c.subFormat << " " << c.channels;
    writer->Release();
  }
}

// Each list ends with an empty entry. When no sub-format is asked for, the writer picks one: here
// the entry at index count / 2, so 10 gives "f" at 5, 17 gives "i" at 8, and 1 gives its only
// entry. An empty list gives "".
TEST(WriterChoice, DefaultSubFormat) {
  const SubFormat ten[] = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"},
                           {"g"}, {"h"}, {"i"}, {"j"}, {}};
  const SubFormat seventeen[] = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}, {"i"},
                                 {"j"}, {"k"}, {"l"}, {"m"}, {"n"}, {"o"}, {"p"}, {"q"}, {}};
  const SubFormat one[] = {{"only"}, {}};
  const SubFormat none[] = {{}};
  const struct {
    const SubFormat* list;
    const char* chosen;
  } cases[] = {
      {kSampleFormatList, "PCM 16-bit"}, {ten, "f"}, {seventeen, "i"}, {one, "only"}, {none, ""}};
  for (const auto& c : cases) {
    FileFormatDesc desc = RawDesc();
    desc.subFormats = c.list;
    const std::string path = test::ScratchPath("choice.raw");
    RawWriter writer(platform::CreateFileForWriting(path.c_str()), "", &desc);
    EXPECT_STREQ(writer.subFormat(), c.chosen);
  }
}

class ReaderBlocks : public ::testing::Test {
 protected:
  // A mono 16-bit raw file of `frames` frames, read through the base.
  RawReader* MakeReader(u32 frames) {
    path = test::ScratchPath("blocks.raw");
    // Two zero bytes per frame make a mono 16-bit file of silence.
    test::WriteWholeFile(path, std::vector<u8>(frames * 2, 0));
    auto* reader = new RawReader(platform::OpenFileForReading(path.c_str()), path.c_str(), &desc);
    reader->sampleFormat = kPcm16Name;
    reader->frames = frames;
    EXPECT_EQ(reader->Open(), kOk);
    return reader;
  }
  FileFormatDesc desc = RawDesc();
  std::string path;
};

// Full blocks of 8192 frames come first and any remainder follows; once everything is delivered,
// another Process is refused.
TEST_F(ReaderBlocks, DeliversFullBlocksThenTheRest) {
  const struct {
    u32 frames;
    std::vector<u32> blocks;
  } cases[] = {{8192, {8192}}, {8193, {8192, 1}}, {3, {3}}};
  for (const auto& c : cases) {
    RawReader* reader = MakeReader(c.frames);
    auto* sink = new RecordingSink();
    Connect(reader, sink);
    ASSERT_EQ(sink->Run(), kOk);
    EXPECT_EQ(sink->blocks, c.blocks);
    EXPECT_EQ(reader->Process(), kInvalidSequence);  // nothing left
    sink->Release();
  }
}

TEST_F(ReaderBlocks, SeekAndRestart) {
  RawReader* reader = MakeReader(5);
  auto* sink = new RecordingSink();
  Connect(reader, sink);
  // Seeking past the end stops at the 5 frames there are and leaves nothing to read; seeking to 2
  // leaves 3 frames.
  EXPECT_EQ(reader->Seek(10), 5u);
  EXPECT_EQ(reader->remaining, 0u);
  EXPECT_EQ(reader->Seek(2), 2u);
  ASSERT_EQ(sink->Run(), kOk);
  EXPECT_EQ(sink->blocks, (std::vector<u32>{3}));
  ASSERT_EQ(sink->Run(), kOk);  // a second run reads from the sought position again
  EXPECT_EQ(sink->blocks, (std::vector<u32>{3, 3}));
  sink->Release();
}

// Start checks its conditions in turn: a missing downstream first, then no frames or no channels,
// then a block size whose memory need is absurd.
TEST_F(ReaderBlocks, StartRefusesEmptyOrUnlinkedReaders) {
  RawReader* reader = MakeReader(4);
  EXPECT_EQ(reader->Start(), kInvalidSequence);  // no downstream
  auto* sink = new RecordingSink();
  Connect(reader, sink);
  reader->frames = 0;
  EXPECT_EQ(reader->Start(), kNoAudioData);
  reader->frames = 4;
  reader->channels = 0;
  EXPECT_EQ(reader->Start(), kNoAudioData);
  // Sizes from a header that would need absurd memory are refused.
  reader->channels = 60000;
  reader->blockFrames = 0x7FFFFFFF;
  EXPECT_EQ(reader->Start(), kOutOfMemory);
  sink->Release();
}

TEST_F(ReaderBlocks, ShortFileDeliversWhatWasReadThenFails) {
  RawReader* reader = MakeReader(3);
  // The frames already read are still delivered before the shortfall fails the run.
  reader->frames = 10;  // the header promised more than the file holds
  auto* sink = new RecordingSink();
  Connect(reader, sink);
  EXPECT_EQ(sink->Run(), kCantReadFile);
  EXPECT_EQ(sink->blocks, (std::vector<u32>{3}));
  sink->Release();
}

// With an unknown length, reading stops at the end of the file: 9000 frames come as 8192 and 808.
TEST_F(ReaderBlocks, UnknownLengthEndsWithTheFile) {
  RawReader* reader = MakeReader(9000);
  reader->frames = kUnknownLength;
  auto* sink = new RecordingSink();
  Connect(reader, sink);
  EXPECT_EQ(sink->Run(), kOk);
  EXPECT_EQ(sink->blocks, (std::vector<u32>{8192, 808}));
  sink->Release();
}

TEST_F(ReaderBlocks, SeekBeforeOpenDoesNothing) {
  const std::string file = test::ScratchPath("empty.raw");
  test::WriteWholeFile(file, {});
  RawReader reader(platform::OpenFileForReading(file.c_str()), file.c_str(), &desc);
  // This reader was never opened, so seeking moves nothing and reports 0.
  EXPECT_EQ(reader.Seek(3), 0u);
}

// The title is the file name without its directory and last extension. A name starting with a dot
// is kept whole, and a dot in a directory is ignored. On Windows both slash kinds separate
// directories; elsewhere only '/', so "C:\\music\\.hidden" keeps everything before its last dot.
TEST(ReaderTitle, ComesFromTheFileName) {
  const FileFormatDesc desc = RawDesc();
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
#ifdef _WIN32
      {"C:\\music\\album\\my.song.wav", "my.song"},
      {"C:\\music\\.hidden", ".hidden"},
      {"C:/music/album\\my.song.wav", "my.song"},
      {"C:\\music/album/song.wav", "song"},
#else
      // A backslash is part of a name here.
      {"/music/a\\b.wav", "a\\b"},     {"C:\\music\\.hidden", "C:\\music\\"},
#endif
      {"plainname", "plainname"},
      {"dir/sub/name.x.wav", "name.x"},
      {"/srv/music/song.wav", "song"},
      {"../up/.hidden", ".hidden"},
      {"dir.d/plain", "plain"},
  };
  for (const auto& c : cases) {
    // An invalid file handle is enough, because both tags come from the path alone; the input-path
    // tag is the path unchanged.
    RawReader reader(platform::kInvalidFile, c.path, &desc);
    EXPECT_STREQ(reader.GetTag(kTagInputPath), c.path);
    EXPECT_STREQ(reader.GetTag(kTagTitle), c.title);
  }
}

}  // namespace
}  // namespace audio
