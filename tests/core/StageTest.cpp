// Linking, splicing and release of chain stages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Morph.h"
#include "core/PullSink.h"
#include "core/TaggedSource.h"

namespace audio {
namespace {

// Log of destroyed stage labels. The fixture points it at its own vector before each test and
// nulls it afterwards, so a recording stage destroyed outside a StageTest fixture would push
// through a null pointer.
std::vector<std::string>* g_destroyed = nullptr;

class RecordingSource : public TaggedSource {
 public:
  explicit RecordingSource(std::string label) : TaggedSource("Test source"), label_(label) {}
  // Appends its label on destruction, which lets the tests check both which stages a Release tore
  // down and in what order.
  ~RecordingSource() override { g_destroyed->push_back(label_); }
  ResultCode Start() override { return kOk; }
  // Reports end of stream to whatever it is linked to, so a sink's Run over this source finishes
  // after one step.
  ResultCode Process() override { return peer()->EndOfStream(); }

 private:
  std::string label_;
};

class RecordingMorph : public Morph {
 public:
  explicit RecordingMorph(std::string label) : Morph("Test morph"), label_(label) {}
  ~RecordingMorph() override { g_destroyed->push_back(label_); }

 private:
  std::string label_;
};

class RecordingSink : public PullSink {
 public:
  explicit RecordingSink(std::string label) : PullSink("Test sink"), label_(label) {}
  ~RecordingSink() override { g_destroyed->push_back(label_); }
  // Accepts and discards every block, so Run needs nothing but the source's end of stream.
  ResultCode Write(float**, u32) override { return kOk; }

 private:
  std::string label_;
};

class StageTest : public ::testing::Test {
 protected:
  // TearDown nulls the pointer again so that no destructor can write into a fixture that has gone.
  void SetUp() override { g_destroyed = &destroyed; }
  void TearDown() override { g_destroyed = nullptr; }
  std::vector<std::string> destroyed;
};

TEST_F(StageTest, ConnectLinksBothWaysAndStealsTheSink) {
  auto* first = new RecordingSource("first");
  auto* second = new RecordingSource("second");
  auto* sink = new RecordingSink("sink");
  Connect(first, sink);
  EXPECT_EQ(first->peer(), sink);
  EXPECT_EQ(sink->peer(), first);
  // Linking a second source to a sink that already has one unlinks the first source, whose peer
  // becomes null.
  Connect(second, sink);
  EXPECT_EQ(first->peer(), nullptr);
  EXPECT_EQ(second->peer(), sink);
  EXPECT_EQ(sink->peer(), second);
  // Releasing the sink destroys it and the source now linked to it, sink first. The unlinked first
  // source survives until its own Release, giving sink, second, first.
  sink->Release();
  first->Release();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"sink", "second", "first"}));
}

TEST_F(StageTest, InsertAfterAndBeforeBuildASymmetricChain) {
  auto* source = new RecordingSource("source");
  auto* broker = new RecordingMorph("broker");
  auto* resampler = new RecordingMorph("resampler");
  auto* sink = new RecordingSink("sink");
  Connect(source, sink);
  // InsertAfter puts broker between source and its peer. InsertBefore then puts resampler between
  // sink and its peer (broker), giving source, broker, resampler, sink.
  InsertAfter(source, broker);
  InsertBefore(sink, resampler);

  // source -> broker -> resampler -> sink, every link symmetric.
  EXPECT_EQ(source->peer(), static_cast<Sink*>(broker));
  // A morph is both a Sink and a Source; the casts pick which face's peer is checked, since the
  // two faces have separate peers.
  EXPECT_EQ(static_cast<Sink*>(broker)->peer(), source);
  EXPECT_EQ(static_cast<Source*>(broker)->peer(), static_cast<Sink*>(resampler));
  EXPECT_EQ(static_cast<Sink*>(resampler)->peer(), static_cast<Source*>(broker));
  EXPECT_EQ(static_cast<Source*>(resampler)->peer(), sink);
  EXPECT_EQ(sink->peer(), static_cast<Source*>(resampler));
  EXPECT_EQ(broker->GetSinkFace(), static_cast<Sink*>(broker));
  EXPECT_EQ(broker->GetSourceFace(), static_cast<Source*>(broker));

  // One Release at the sink end destroys every stage, walking from the sink back to the source.
  sink->Release();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"sink", "resampler", "broker", "source"}));
}

TEST_F(StageTest, DestroyingAMorphSplicesItsNeighbours) {
  auto* source = new RecordingSource("source");
  auto* morph = new RecordingMorph("morph");
  auto* sink = new RecordingSink("sink");
  Connect(source, sink);
  InsertAfter(source, morph);
  // A plain delete, not Release, takes the morph out and links its neighbours directly, so both
  // survive and point at each other.
  delete morph;
  EXPECT_EQ(source->peer(), sink);
  EXPECT_EQ(sink->peer(), source);
  sink->Release();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"morph", "sink", "source"}));
}

TEST_F(StageTest, ReleasingAMorphInTheMiddleDestroysEveryStageOnce) {
  auto* source = new RecordingSource("source");
  auto* morph = new RecordingMorph("morph");
  auto* sink = new RecordingSink("sink");
  Connect(source, sink);
  InsertAfter(source, morph);
  // Release from the middle destroys the morph first, then the sink side, then the source, each
  // exactly once.
  morph->Release();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"morph", "sink", "source"}));
}

TEST_F(StageTest, ReleasingALoneSourceDestroysOnlyIt) {
  auto* source = new RecordingSource("source");
  source->Release();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"source"}));
}

TEST_F(StageTest, UnlinkedMorphReportsAnEmptyFormat) {
  RecordingMorph morph("morph");
  // With nothing upstream every count reads 0 except block frames, which reads 1, and Start and
  // Write both fail with kInvalidSequence.
  const auto [frames, channels, rate, blockFrames] = morph.GetFormat();
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(channels, 0u);
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(blockFrames, 1u);
  EXPECT_EQ(morph.Source::GetChannelMask(), 0u);
  EXPECT_EQ(morph.Start(), kInvalidSequence);
  EXPECT_EQ(morph.Write(nullptr, 0), kInvalidSequence);
}

TEST_F(StageTest, MorphPassesFormatTagsAndRunThrough) {
  auto* source = new RecordingSource("source");
  // Format fields and a tag set on the source before linking must show through the morph at the
  // sink's peer.
  source->channels = 2;
  source->rate = 32000;
  source->frames = 100;
  source->SetTag(kTagArtist, "someone", -1);
  auto* morph = new RecordingMorph("morph");
  auto* sink = new RecordingSink("sink");
  Connect(source, sink);
  InsertAfter(source, morph);
  const auto [frames, channels, rate, blockFrames] = sink->peer()->GetFormat();
  EXPECT_EQ(frames, 100u);
  EXPECT_EQ(channels, 2u);
  EXPECT_EQ(rate, 32000u);
  EXPECT_STREQ(sink->peer()->GetTag(kTagArtist), "someone");
  // Two channels with no explicit mask give 0x3, the same value DefaultChannelMask(2) gives.
  EXPECT_EQ(sink->GetChannelMask(), 0x3u);
  EXPECT_EQ(sink->Run(), kOk);
  EXPECT_TRUE(sink->done);
  sink->Release();
}

TEST(DefaultChannelMask, FollowsTheSpeakerLayouts) {
  const struct {
    u32 channels;
    u32 mask;
  } cases[] = {{0, 0x0},    {1, 0x4},         {2, 0x3},   {3, 0x7},   {4, 0x33},
               {5, 0x37},   {6, 0x3F},        {7, 0x13F}, {8, 0x63F}, {9, 0x1FF},
               {10, 0x3FF}, {31, 0x7FFFFFFF}, {32, 0x0}};
  // Both 0 and 32 channels map to 0, and 31 maps to the low 31 bits set. The channel count is
  // streamed into each failure message.
  for (const auto& c : cases) EXPECT_EQ(DefaultChannelMask(c.channels), c.mask) << c.channels;
}

}  // namespace
}  // namespace audio
