// Asked to, the MPEG reader decodes on a worker of its own and the chain
// keeps the caller's thread. The samples must be those of the reader on one
// thread, and the planned chain gets no read-ahead stage after it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/ChainBuilder.h"
#include "api/ThreadPlan.h"
#include "core/FileWriterSink.h"
#include "core/SampleFormat.h"
#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "morphs/ReadAheadMorph.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

// Must match the position of "mp3" in the descriptor table that MpegFormatTest checks.
constexpr int kMp3Desc = 3;  // "mp3" in MpegReaderFormats()

struct Reading {
  bool split = false;
  std::vector<std::vector<float>> samples;
};

// Opens the bytes as an MP3 through OpenMpegReader, optionally mixes to mono, and asks for worker
// decoding only when `threads` is set. It then drains every sample into a RecordingSink. It also
// notes whether decoding was actually split, which splitsDecoding reports while the reader is
// still connected.
Reading Read(const std::string& name, const Bytes& bytes, bool mix, bool threads) {
  Reading result;
  ScratchFile scratch(name, bytes);
  // Release hands the scratch file's handle over to the reader.
  std::unique_ptr<MpegFileReader> reader(static_cast<MpegFileReader*>(
      OpenMpegReader(scratch.Release(), name.c_str(), MpegReaderFormats()[kMp3Desc])));
  EXPECT_TRUE(reader && Succeeded(reader->Open()));
  if (reader && Succeeded(reader->Open())) {
    if (mix) reader->MixToMono();
    reader->DecodeOnWorker(threads);
    RecordingSink sink(static_cast<int>(reader->channels));
    Connect(reader.get(), &sink);
    EXPECT_EQ(sink.Run(), kOk);
    result.split = reader->splitsDecoding();
    Disconnect(&sink);
    result.samples = sink.samples;
  }
  return result;
}

TEST(SplitDecoding, ReaderGivesOneThreadsSamples) {
  struct Case {
    const char* vector;
    bool damaged;
    bool mix;
  };
  const Case cases[] = {
      {"l3-compl.bit", false, false},   {"l3-he_mode.bit", false, false},
      {"l2-fl12.bit", false, false},    {"l1-fl7.bit", false, false},
      {"l3-hecommon.bit", true, false}, {"l3-si.bit", false, true},
      {"M2L3_noise.bit", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.vector << (c.damaged ? " damaged" : "") << (c.mix ? " mixed" : ""));
    Bytes bytes = ReadWholeFile(DataPath(std::string("vectors/") + c.vector));
    if (c.damaged) {
      // A fixed seed puts identical damage into both reads, so their samples can still be compared
      // exactly.
      std::mt19937 rng(5);
      // The 1200 bytes starting at the middle of the file are overwritten.
      for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 1200; ++i) {
        bytes[i] = static_cast<std::uint8_t>(rng());
      }
    }
    const Reading one = Read("split-one.mp3", bytes, c.mix, false);
    const Reading two = Read("split-two.mp3", bytes, c.mix, true);
    EXPECT_FALSE(one.split);
    EXPECT_TRUE(two.split);
    ASSERT_FALSE(one.samples.empty());
    // More than 10000 samples in the first channel means real decoding took place, not just a few
    // frames.
    ASSERT_GT(one.samples[0].size(), 10000u);
    // Exact equality: the worker path must reproduce the single-thread floats bit for bit, with no
    // tolerance.
    EXPECT_TRUE(two.samples == one.samples);
  }
}

TEST(SplitDecoding, ChainGetsNoReadAheadAfterTheReader) {
  // With rate 0 the chain has no stage between reader and sink; with 22050 it gains one resampler.
  for (const u32 rate : {0u, 22050u}) {
    SCOPED_TRACE(rate);
    const std::string name = "split-chain.mp3";
    ScratchFile scratch(name, SilentFrames(4));
    auto* reader = static_cast<MpegFileReader*>(
        OpenMpegReader(scratch.Release(), name.c_str(), MpegReaderFormats()[kMp3Desc]));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->Open(), kOk);
    FileFormatDesc desc;
    desc.subFormats = kSampleFormatList;
    desc.maxChannels = 2;
    auto* sink = new PlainWriter(&desc);
    ASSERT_EQ(BuildChain(reader, sink, 0, rate), kOk);
    const ThreadPlan plan =
        PlanThreads(2, reader->CanDecodeOnWorker(), sink->WantsInputReadAhead());
    EXPECT_TRUE(plan.decoderOnWorker);
    ASSERT_EQ(ApplyThreadPlan(plan, reader, sink), kOk);
    int stages = 0;
    // Walks the peers from the reader to the sink, counting stages and rejecting any
    // ReadAheadMorph among them.
    for (Sink* next = reader->peer(); next != nullptr && next != sink; ++stages) {
      EXPECT_EQ(dynamic_cast<ReadAheadMorph*>(next), nullptr);
      auto* morph = dynamic_cast<Morph*>(next);
      ASSERT_NE(morph, nullptr);
      next = static_cast<Source*>(morph)->peer();
    }
    EXPECT_EQ(stages, rate == 0 ? 0 : 1);  // the resampler only
    sink->Release();
  }
}

}  // namespace
}  // namespace audio::test
