// Where the chain assembly puts the channel broker, the resampler and the
// resampler a writer asks for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/ChainBuilder.h"
#include "core/FileWriterSink.h"
#include "core/SampleFormat.h"
#include "core/TaggedSource.h"
#include "support/FakeStages.h"

namespace audio {
namespace {

using test::PlainWriter;

class FixedSource : public TaggedSource {
 public:
  FixedSource(u32 sourceChannels, u32 sourceRate) : TaggedSource("File reader source") {
    channels = sourceChannels;
    rate = sourceRate;
    // 1000 frames are announced but none is ever delivered; these tests only build chains and read
    // formats.
    frames = 1000;
  }
  ResultCode Start() override { return kOk; }
  ResultCode Process() override { return peer()->EndOfStream(); }
};

// Stage names from the head of the chain to the sink.
std::vector<std::string> ChainNames(Sink* sink) {
  std::vector<std::string> names;
  // Walks upstream from the sink: each source face leads, through its stage's sink face, to the
  // stage before it. The head has no sink face and ends the walk.
  for (Source* face = sink->peer(); face != nullptr;) {
    // Inserted at the front, so the list reads from the head of the chain to the sink.
    names.insert(names.begin(), face->name());
    Sink* sinkFace = face->GetSinkFace();
    face = sinkFace != nullptr ? sinkFace->peer() : nullptr;
  }
  names.push_back(sink->name());
  return names;
}

// A writer that stores only `rate` Hz, as an encoder that chose its rate.
class OneRateWriter : public PlainWriter {
 public:
  OneRateWriter(const FileFormatDesc* desc, u32 storedRate)
      : PlainWriter(desc), rate_(storedRate) {}
  // Records what the chain offers and answers with its one stored rate, so BuildChain has to add a
  // resampler when the two differ.
  ResultCode AcceptInput(u32 streamRate, u32 streamChannels, u32* accepted) override {
    asked = {streamRate, streamChannels};
    *accepted = rate_;
    return kOk;
  }
  std::pair<u32, u32> asked;

 private:
  u32 rate_;
};

// The names the stages report, as ChainNames collects them.
const std::string kSource = "File reader source";
const std::string kBroker = "Channel broker morph";
const std::string kResampler = "Resampling morph";
const std::string kSink = "File writer sink";

TEST(BuildChain, InsertsMorphsWhereTheyAreNeeded) {
  // Each case gives the source format, then the requested channels and rate (0 keeps the source's)
  // and the writer's channel cap. Then come the expected stages and output format. When channels
  // drop the broker comes first; when they rise the resampler does.
  const struct {
    u32 sourceChannels;
    u32 sourceRate;
    int channels;
    u32 rate;
    // A cap of 2 brings the 6-channel source down through a broker even when no channel count is
    // asked for.
    int maxChannels;
    std::vector<std::string> chain;
    u32 outChannels;
    u32 outRate;
  } cases[] = {
      {2, 44100, 1, 22050, 1000, {kSource, kBroker, kResampler, kSink}, 1, 22050},
      {1, 8000, 2, 22050, 1000, {kSource, kResampler, kBroker, kSink}, 2, 22050},
      {1, 22050, 1, 22050, 1000, {kSource, kSink}, 1, 22050},
      {1, 44100, 1, 8000, 1000, {kSource, kResampler, kSink}, 1, 8000},
      {6, 48000, 0, 0, 2, {kSource, kBroker, kSink}, 2, 48000},
      {2, 44100, 0, 0, 1000, {kSource, kSink}, 2, 44100},
      {2, 44100, 2, 48000, 1000, {kSource, kResampler, kSink}, 2, 48000},
  };
  for (const auto& c : cases) {
    FileFormatDesc desc;
    desc.subFormats = kSampleFormatList;
    desc.maxChannels = c.maxChannels;
    auto* source = new FixedSource(c.sourceChannels, c.sourceRate);
    auto* sink = new PlainWriter(&desc);
    ASSERT_EQ(BuildChain(source, sink, c.channels, c.rate), kOk);
    EXPECT_EQ(ChainNames(sink), c.chain) << c.sourceChannels << " ch " << c.sourceRate << " Hz";
    // The format of the stage just before the sink is what the writer receives.
    const auto [frames, channels, rate, blockFrames] = sink->peer()->GetFormat();
    EXPECT_EQ(channels, c.outChannels);
    EXPECT_EQ(rate, c.outRate);
    sink->Release();
  }
}

TEST(BuildChain, PutsTheRateTheWriterAsksForInFrontOfIt) {
  // The writer's resampler comes after the conversion's own stages. So asking for 22050 Hz while
  // the writer stores 24000 Hz gives two resamplers in a row. A 7000 Hz mono source made stereo
  // gets a broker, then the writer's 8000 Hz resampler.
  const struct {
    u32 sourceChannels;
    u32 sourceRate;
    int channels;
    u32 rate;
    u32 writerRate;
    std::vector<std::string> chain;
  } cases[] = {
      // The writer is asked about what the chain delivers, after the
      // conversion's own broker and resampler.
      {2, 44100, 1, 22050, 22050, {kSource, kBroker, kResampler, kSink}},
      {2, 44100, 1, 22050, 24000, {kSource, kBroker, kResampler, kResampler, kSink}},
      {1, 96000, 0, 0, 48000, {kSource, kResampler, kSink}},
      {1, 7000, 2, 0, 8000, {kSource, kBroker, kResampler, kSink}},
  };
  for (const auto& c : cases) {
    FileFormatDesc desc;
    desc.subFormats = kSampleFormatList;
    desc.maxChannels = 2;
    auto* source = new FixedSource(c.sourceChannels, c.sourceRate);
    auto* sink = new OneRateWriter(&desc, c.writerRate);
    ASSERT_EQ(BuildChain(source, sink, c.channels, c.rate), kOk);
    EXPECT_EQ(ChainNames(sink), c.chain) << c.sourceRate << " Hz to " << c.writerRate;
    // The writer is asked about the requested rate and channels, or the source's where the request
    // is 0.
    const u32 delivered = c.rate != 0 ? c.rate : c.sourceRate;
    const u32 channels = c.channels > 0 ? static_cast<u32>(c.channels) : c.sourceChannels;
    EXPECT_EQ(sink->asked, std::make_pair(delivered, channels));
    // The last stage then delivers the writer's own rate.
    EXPECT_EQ(sink->peer()->GetFormat().rate, c.writerRate);
    sink->Release();
  }
}

TEST(BuildChain, RefusesAChannelCountTheWriterCannotTake) {
  FileFormatDesc desc;
  desc.subFormats = kSampleFormatList;
  desc.maxChannels = 2;
  auto* source = new FixedSource(2, 44100);
  auto* sink = new PlainWriter(&desc);
  // Three channels exceed the cap of 2, so BuildChain fails with kInvalidParameter.
  EXPECT_EQ(BuildChain(source, sink, 3, 0), kInvalidParameter);
  EXPECT_EQ(sink->peer(), nullptr);  // nothing linked
  EXPECT_EQ(source->peer(), nullptr);
  sink->Release();
  // With nothing linked, the source and the sink are each released on their own.
  source->Release();
}

}  // namespace
}  // namespace audio
