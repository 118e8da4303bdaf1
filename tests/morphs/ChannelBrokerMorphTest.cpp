/*
 * Tests a channel broker stage placed between a fake source and a recording sink, which turns the
 * upstream's channels into a chosen number of outputs. Parameterised cases check each output
 * against a map that gives, per output, one input, the mean of two inputs, or silence. Other tests
 * cover handing the incoming arrays straight on when only trailing channels are dropped, the
 * format and speaker mask it reports, sequence and parameter errors, splitting oversized blocks,
 * and passing back downstream failures. Each chain links the source to the sink first and then
 * inserts the broker after the source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "morphs/ChannelBrokerMorph.h"
#include "support/FakeStages.h"

namespace audio::test {
namespace {

// Distinct, non-trivial values per channel and frame.
Planar MakeInput(int channels, u32 frames) {
  // Sample value is 0.01*(c+1)*((k%13)-6) + 0.001*c, so the pattern repeats every 13 frames. The
  // 0.001*c term keeps channels apart even where (k%13)-6 is zero: at k=6, channel 0 gives 0 and
  // channel 1 gives 0.001.
  Planar input(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c) {
    for (u32 k = 0; k < frames; ++k) {
      input[c][k] = 0.01f * static_cast<float>((c + 1) * (static_cast<int>(k % 13) - 6)) +
                    0.001f * static_cast<float>(c);
    }
  }
  return input;
}

// A source -> broker -> sink chain; the stages unlink themselves as they go.
struct BrokerChain {
  // The sink's channel count is clamped at zero, so a negative output count (as in the refusal
  // test) still builds a chain.
  BrokerChain(Planar input, u32 mask, int outputs, u32 blockFrames = 5)
      : source(std::make_unique<FakeSource>(std::move(input), 44100, blockFrames)),
        broker(std::make_unique<ChannelBrokerMorph>(outputs)),
        sink(std::make_unique<RecordingSink>(std::max(outputs, 0))) {
    source->mask = mask;
    Connect(source.get(), sink.get());
    // Splices the broker into the existing source-to-sink link, so blocks then flow source,
    // broker, sink.
    InsertAfter(source.get(), broker.get());
  }
  std::unique_ptr<FakeSource> source;
  std::unique_ptr<ChannelBrokerMorph> broker;
  std::unique_ptr<RecordingSink> sink;
};

// Marks an absent input in a map pair; the expectation treats any negative index as absent.
constexpr int kSilent = -1;

struct MapCase {
  const char* name;
  int inputs;
  u32 mask;
  int outputs;
  std::vector<std::pair<int, int>> map;  // per output: first and second input
};

class ChannelMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(ChannelMapTest, EveryOutputFollowsTheMap) {
  const MapCase& c = GetParam();
  const u32 frames = 17;  // several blocks of 5 and a short one
  const Planar input = MakeInput(c.inputs, frames);
  BrokerChain chain(input, c.mask, c.outputs);
  ASSERT_EQ(chain.sink->Run(), kOk);

  // Guards against a malformed case: the map needs exactly one pair per output.
  ASSERT_EQ(static_cast<int>(c.map.size()), c.outputs);
  for (int i = 0; i < c.outputs; ++i) {
    const auto [a, b] = c.map[i];
    ASSERT_EQ(chain.sink->samples[i].size(), frames) << "output " << i;
    for (u32 k = 0; k < frames; ++k) {
      float expected = 0.0f;
      // Two inputs give their mean, formed in double and rounded once to float; one input is
      // copied; none gives 0. The exact EXPECT_EQ below requires the broker to round the same way.
      if (a >= 0 && b >= 0) {
        expected = static_cast<float>((static_cast<double>(input[a][k]) + input[b][k]) * 0.5);
      } else if (a >= 0) {
        expected = input[a][k];
      }
      EXPECT_EQ(chain.sink->samples[i][k], expected) << "output " << i << " frame " << k;
    }
  }
}

// The lambda names each instantiation after its case, so failures report names such as
// StereoToMono.
INSTANTIATE_TEST_SUITE_P(
    Mappings, ChannelMapTest,
    ::testing::Values(MapCase{"StereoToMono", 2, 0x3, 1, {{0, 1}}},
                      MapCase{"SixToMonoUsesFrontPairOnly", 6, 0x3F, 1, {{0, 1}}},
                      MapCase{"MonoToStereo", 1, 0x4, 2, {{0, kSilent}, {0, kSilent}}},
                      MapCase{"QuadToThreeSilencesMissingCentre",
                              4,
                              0x33,
                              3,
                              {{0, kSilent}, {1, kSilent}, {kSilent, kSilent}}},
                      MapCase{"EightToSevenAveragesBackPair",
                              8,
                              0x63F,
                              7,
                              {{0, kSilent},
                               {1, kSilent},
                               {2, kSilent},
                               {3, kSilent},
                               {4, kSilent},
                               {5, kSilent},
                               {6, 7}}},
                      MapCase{"SevenToEightLeavesLastSilent",
                              7,
                              0x13F,
                              8,
                              {{0, kSilent},
                               {1, kSilent},
                               {2, kSilent},
                               {3, kSilent},
                               {4, kSilent},
                               {5, kSilent},
                               {6, kSilent},
                               {kSilent, kSilent}}},
                      MapCase{"StereoToSixFillsWithSilence",
                              2,
                              0x3,
                              6,
                              {{0, kSilent},
                               {1, kSilent},
                               {kSilent, kSilent},
                               {kSilent, kSilent},
                               {kSilent, kSilent},
                               {kSilent, kSilent}}},
                      MapCase{"FiveWithoutLowFrequencyToSix",
                              5,
                              0x37,
                              6,
                              {{0, kSilent},
                               {1, kSilent},
                               {2, kSilent},
                               {kSilent, kSilent},
                               {4, kSilent},
                               {kSilent, kSilent}}}),
    [](const ::testing::TestParamInfo<MapCase>& param) { return std::string(param.param.name); });

// Frame by frame: (1 + -1)/2 = 0, (-1 + 1)/2 = 0, and (0.5 + 0.25)/2 = 0.375, all exact in float.
TEST(ChannelBrokerMorph, MeanOfOppositeFullScaleSamplesIsZero) {
  BrokerChain chain({{1.0f, -1.0f, 0.5f}, {-1.0f, 1.0f, 0.25f}}, 0x3, 1);
  ASSERT_EQ(chain.sink->Run(), kOk);
  EXPECT_EQ(chain.sink->samples[0], (std::vector<float>{0.0f, 0.0f, 0.375f}));
}

// Twelve frames in blocks of 5 arrive as blocks starting at frames 0, 5 and 10. That is why the
// last pointer seen by the sink is the source's channel-0 storage plus 10.
TEST(ChannelBrokerMorph, DroppingTrailingChannelsHandsTheBlocksOnUntouched) {
  const Planar input = MakeInput(3, 12);
  BrokerChain chain(input, 0x7, 2);
  ASSERT_EQ(chain.sink->Run(), kOk);
  // The incoming arrays themselves arrive at the sink; it reads only two.
  ASSERT_NE(chain.sink->lastChannels, nullptr);
  EXPECT_EQ(chain.sink->lastChannels[0], chain.source->signal()[0].data() + 10);
  EXPECT_EQ(chain.sink->samples[0], input[0]);
  EXPECT_EQ(chain.sink->samples[1], input[1]);
}

// Checked without starting the chain: frames, rate and block size come from the source, and the
// channel count from the broker's own output count.
TEST(ChannelBrokerMorph, ReportsTheOutputChannelCount) {
  BrokerChain chain(MakeInput(2, 30), 0x3, 1, 8);
  const auto [frames, channels, rate, blockFrames] = chain.broker->GetFormat();
  EXPECT_EQ(frames, 30u);
  EXPECT_EQ(channels, 1u);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(blockFrames, 8u);
}

struct MaskCase {
  int inputs;
  u32 mask;
  int outputs;
  u32 expected;
};

// Each case is checked before Start, after Start, and through the broker's Sink base, and all
// three must agree.
TEST(ChannelBrokerMorph, ReportsTheSpeakerMaskOfItsOutput) {
  const MaskCase cases[] = {
      {2, 0x3, 1, 0x4},      // down-mix to front centre
      {6, 0x3F, 1, 0x4},     //
      {1, 0x1, 1, 0x1},      // one to one keeps the upstream's own mask
      {1, 0x4, 2, 0x3},      // mono to the front pair
      {8, 0x63F, 7, 0x13F},  // standard layout of the output count
      {4, 0x33, 3, 0x7},     //
  };
  for (const MaskCase& c : cases) {
    BrokerChain chain(MakeInput(c.inputs, 4), c.mask, c.outputs);
    // Asked before the run as well as during it, the answer is the same.
    EXPECT_EQ(chain.broker->GetChannelMask(), c.expected) << c.inputs << " to " << c.outputs;
    ASSERT_EQ(chain.broker->Start(), kOk);
    EXPECT_EQ(chain.broker->GetChannelMask(), c.expected) << c.inputs << " to " << c.outputs;
    const Sink* sinkFace = chain.broker.get();
    // The query is called through a Sink pointer to exercise that overload; const_cast is needed
    // because the call is not const.
    EXPECT_EQ(const_cast<Sink*>(sinkFace)->GetChannelMask(), c.expected);
  }
}

// With nothing upstream, the mask query returns the error code reinterpreted as u32, and Start
// refuses with the same code.
TEST(ChannelBrokerMorph, WithoutUpstreamMaskIsInvalidSequenceAndStartFails) {
  ChannelBrokerMorph broker(2);
  EXPECT_EQ(broker.GetChannelMask(), static_cast<u32>(kInvalidSequence));
  EXPECT_EQ(broker.Start(), kInvalidSequence);
}

TEST(ChannelBrokerMorph, WriteBeforeStartIsInvalidSequence) {
  BrokerChain chain(MakeInput(2, 4), 0x3, 1);
  float sample = 0.0f;
  // Both entries point at one sample, which is enough because the refused Write must not pass
  // anything on.
  float* channels[] = {&sample, &sample};
  EXPECT_EQ(chain.broker->Write(channels, 1), kInvalidSequence);
  EXPECT_EQ(chain.sink->blocks, 0);
}

// A negative output count is rejected before the broker starts its upstream, so the source's
// startCount stays 0.
TEST(ChannelBrokerMorph, NegativeOutputCountIsRefusedWithoutStartingUpstream) {
  BrokerChain chain(MakeInput(2, 4), 0x3, -1);
  EXPECT_EQ(chain.broker->Start(), kInvalidParameter);
  EXPECT_EQ(chain.source->startCount, 0);
}

// The first Start sees a one-channel source and maps both outputs to input 0. The source then
// becomes stereo, and the Start inside Run (startCount 2) must not rebuild that map.
TEST(ChannelBrokerMorph, SecondStartKeepsTheMapOfTheFirst) {
  Planar input = MakeInput(2, 6);
  BrokerChain chain(input, 0x4, 2);
  chain.source->channelCount = 1;
  ASSERT_EQ(chain.broker->Start(), kOk);  // mono: both outputs repeat input 0

  chain.source->channelCount = 2;
  chain.source->mask = 0x3;
  ASSERT_EQ(chain.sink->Run(), kOk);  // a second Start with a stereo upstream
  EXPECT_EQ(chain.source->startCount, 2);
  EXPECT_EQ(chain.sink->samples[0], input[0]);
  EXPECT_EQ(chain.sink->samples[1], input[0]);
}

// Announced blocks are 4 frames, so one 10-frame Write is cut into 4, 4 and 2: three blocks, the
// largest 4. FLOAT_EQ is used because the expected mean is computed in float.
TEST(ChannelBrokerMorph, BlockLargerThanAnnouncedGoesOnInPieces) {
  const Planar input = MakeInput(2, 10);
  BrokerChain chain(input, 0x3, 1, 4);
  ASSERT_EQ(chain.broker->Start(), kOk);
  float* channels[] = {const_cast<float*>(input[0].data()), const_cast<float*>(input[1].data())};
  ASSERT_EQ(chain.broker->Write(channels, 10), kOk);
  EXPECT_EQ(chain.sink->blocks, 3);
  EXPECT_EQ(chain.sink->largestBlock, 4u);
  ASSERT_EQ(chain.sink->samples[0].size(), 10u);
  for (u32 k = 0; k < 10; ++k) {
    EXPECT_FLOAT_EQ(chain.sink->samples[0][k], (input[0][k] + input[1][k]) * 0.5f);
  }
}

TEST(ChannelBrokerMorph, DownstreamFailureIsPassedBack) {
  // One output takes the mapping path; two outputs equal the input count and take the pass-through
  // path.
  for (int outputs : {1, 2}) {  // mapped and pass-through
    BrokerChain chain(MakeInput(2, 8), 0x3, outputs);
    chain.sink->writeResult = kCantWriteFile;
    EXPECT_EQ(chain.sink->Run(), kCantWriteFile) << outputs;
    // The first write fails and the run stops there, so exactly one block reaches the sink.
    EXPECT_EQ(chain.sink->blocks, 1);
  }
}

}  // namespace
}  // namespace audio::test
