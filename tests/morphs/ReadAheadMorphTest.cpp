// The read-ahead stage: what reaches the downstream is exactly what the
// upstream wrote, in order, whatever the blocks; failures on either side end
// the run with their code and without hanging.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "morphs/ReadAheadMorph.h"
#include "support/FakeStages.h"

namespace audio {
namespace {

using test::FakeSource;
using test::Planar;
using test::RecordingSink;

Planar Signal(int channels, u32 frames) {
  Planar signal(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c) {
    for (u32 f = 0; f < frames; ++f) signal[c][f] = std::sin(0.01f * f * (c + 1)) * 0.5f;
  }
  return signal;
}

// Fails with `failure` on the Process call after `goodBlocks` blocks.
class FailingSource : public FakeSource {
 public:
  FailingSource(Planar signal, u32 blockFrames, int goodBlocks, ResultCode failure)
      : FakeSource(std::move(signal), 44100, blockFrames),
        goodBlocks_(goodBlocks),
        failure_(failure) {}
  ResultCode Process() override {
    if (processed_++ == goodBlocks_) return failure_;
    return FakeSource::Process();
  }

 private:
  int goodBlocks_;
  ResultCode failure_;
  int processed_ = 0;
};

// Writes each of its blocks in two Write calls, the second larger than the
// block size it reports.
class OverlongSource : public FakeSource {
 public:
  OverlongSource(Planar signal, u32 blockFrames) : FakeSource(std::move(signal), 44100, 1) {
    SetReportedBlockFrames(blockFrames);
    block_ = blockFrames;
  }
  ResultCode Process() override {
    if (position_ >= Length()) return peer()->EndOfStream();
    const u32 count = std::min(3 * block_, Length() - position_);
    std::vector<float*> pointers;
    for (const auto& channel : signal())
      pointers.push_back(const_cast<float*>(channel.data()) + position_);
    position_ += count;
    const u32 first = count / 4;
    ResultCode result = peer()->Write(pointers.data(), first);
    for (float*& p : pointers) p += first;
    if (Succeeded(result)) result = peer()->Write(pointers.data(), count - first);
    return result;
  }

 private:
  u32 block_ = 0;
  u32 position_ = 0;
};

struct Chain {
  Chain(FakeSource* head, int channels) : source(head), sink(new RecordingSink(channels)) {
    Connect(source, sink);
    InsertAfter(source, readAhead);
  }
  ~Chain() { sink->Release(); }
  FakeSource* source;
  RecordingSink* sink;
  ReadAheadMorph* readAhead = new ReadAheadMorph;
};

TEST(ReadAheadMorph, PassesEveryBlockOnUnchangedAndInOrder) {
  for (u32 block : {1u, 7u, 1152u, 5000u}) {
    for (int channels : {1, 2, 3}) {
      // Repeated runs give the scheduler chances to interleave differently.
      for (int run = 0; run < 5; ++run) {
        const Planar signal = Signal(channels, 20000);
        Chain chain(new FakeSource(signal, 44100, block), channels);
        ASSERT_EQ(chain.sink->Run(), kOk) << block;
        EXPECT_TRUE(chain.readAhead->threaded());
        EXPECT_TRUE(chain.sink->done);
        EXPECT_EQ(chain.sink->samples, signal) << "block " << block << " channels " << channels;
        EXPECT_LE(chain.sink->largestBlock, block);
        EXPECT_EQ(chain.source->startCount, 1);
      }
    }
  }
}

TEST(ReadAheadMorph, OverlongWritesAreCutToTheReportedBlockSize) {
  const Planar signal = Signal(2, 10000);
  Chain chain(new OverlongSource(signal, 256), 2);
  ASSERT_EQ(chain.sink->Run(), kOk);
  EXPECT_EQ(chain.sink->samples, signal);
  EXPECT_LE(chain.sink->largestBlock, 256u);
}

// The worker runs up to a mebibyte of samples ahead: many blocks of stereo
// MPEG frames, few of a file with many channels, never fewer than two.
TEST(ReadAheadMorph, HowFarAheadIsBoundedInBytes) {
  const struct {
    u32 channels;
    u32 frames;
    size_t blocks;
  } cases[] = {
      {2, 1152, 32},    // 9 KiB blocks: the upper bound
      {6, 4096, 10},    // 96 KiB blocks
      {1000, 4096, 2},  // 16 MB blocks: the lower bound
      {0, 0, 32},       // no format yet: taken as one frame of one channel
      {0xFFFFFFFFu, 0xFFFFFFFFu, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAheadMorph::BlocksAhead(c.channels, c.frames), c.blocks)
        << c.channels << " channels, " << c.frames << " frames";
  }
}

TEST(ReadAheadMorph, UpstreamFailureComesAfterTheBlocksBeforeIt) {
  const Planar signal = Signal(2, 10000);
  Chain chain(new FailingSource(signal, 100, 37, kCantReadFile), 2);
  EXPECT_EQ(chain.sink->Run(), kCantReadFile);
  EXPECT_FALSE(chain.sink->done);
  ASSERT_EQ(chain.sink->samples[0].size(), 3700u);
  EXPECT_EQ(chain.sink->samples[1],
            std::vector<float>(signal[1].begin(), signal[1].begin() + 3700));
}

TEST(ReadAheadMorph, DownstreamFailureStopsTheWorker) {
  const Planar signal = Signal(1, 100000);
  Chain chain(new FakeSource(signal, 44100, 10), 1);
  chain.sink->writeResult = kCantWriteFile;
  EXPECT_EQ(chain.sink->Run(), kCantWriteFile);
  EXPECT_EQ(chain.sink->blocks, 1);
  EXPECT_EQ(chain.sink->samples[0], std::vector<float>(signal[0].begin(), signal[0].begin() + 10));
  // Destroying the chain must join the stopped worker, not wait forever.
}

TEST(ReadAheadMorph, QueriesReachTheUpstreamWhileTheWorkerRuns) {
  const Planar signal = Signal(1, 50000);
  auto* source = new FakeSource(signal, 22050, 10);
  source->tags[3] = "title";
  Chain chain(source, 1);
  ASSERT_EQ(chain.readAhead->Start(), kOk);
  // A few blocks in, the worker is running ahead of the caller.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(chain.readAhead->Process(), kOk);
  EXPECT_STREQ(chain.readAhead->GetTag(3), "title");
  const auto [frames, channels, rate, blockFrames] = chain.readAhead->GetFormat();
  EXPECT_EQ(channels, 1u);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(blockFrames, 10u);
  EXPECT_EQ(chain.sink->samples[0], std::vector<float>(signal[0].begin(), signal[0].begin() + 50));
}

}  // namespace
}  // namespace audio
