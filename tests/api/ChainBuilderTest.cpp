// Where the chain assembly puts the channel broker and the resampler.
#include <gtest/gtest.h>

#include <string>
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
    frames = 1000;
  }
  ResultCode Start() override { return kOk; }
  ResultCode Process() override { return peer()->EndOfStream(); }
};

// Stage names from the head of the chain to the sink.
std::vector<std::string> ChainNames(Sink* sink) {
  std::vector<std::string> names;
  for (Source* face = sink->peer(); face != nullptr;) {
    names.insert(names.begin(), face->name());
    Sink* sinkFace = face->GetSinkFace();
    face = sinkFace != nullptr ? sinkFace->peer() : nullptr;
  }
  names.push_back(sink->name());
  return names;
}

const std::string kSource = "File reader source";
const std::string kBroker = "Channel broker morph";
const std::string kResampler = "Resampling morph";
const std::string kSink = "File writer sink";

TEST(BuildChain, InsertsMorphsWhereTheyAreNeeded) {
  const struct {
    u32 sourceChannels;
    u32 sourceRate;
    int channels;
    u32 rate;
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
    const auto [frames, channels, rate, blockFrames] = sink->peer()->GetFormat();
    EXPECT_EQ(channels, c.outChannels);
    EXPECT_EQ(rate, c.outRate);
    sink->Release();
  }
}

TEST(BuildChain, RefusesAChannelCountTheWriterCannotTake) {
  FileFormatDesc desc;
  desc.subFormats = kSampleFormatList;
  desc.maxChannels = 2;
  auto* source = new FixedSource(2, 44100);
  auto* sink = new PlainWriter(&desc);
  EXPECT_EQ(BuildChain(source, sink, 3, 0), kInvalidParameter);
  EXPECT_EQ(sink->peer(), nullptr);  // nothing linked
  EXPECT_EQ(source->peer(), nullptr);
  sink->Release();
  source->Release();
}

}  // namespace
}  // namespace audio
