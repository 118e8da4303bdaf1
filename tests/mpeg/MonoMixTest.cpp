// Stereo MPEG audio bound for one channel is mixed in the decoder, before the
// synthesis filter bank. What comes out must be what the plain decoding and a
// later mix give: the mean of the two channels, up to the rounding of the two
// routes, with the same length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "api/ChainBuilder.h"
#include "core/FileWriterSink.h"
#include "core/SampleFormat.h"
#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "morphs/ChannelBrokerMorph.h"
#include "mpeg/MpegFixtures.h"

namespace audio::test {
namespace {

constexpr int kMp3Desc = 3;  // "mp3" in MpegReaderFormats()

struct Decoding {
  u32 channels = 0;
  bool mixed = false;
  std::vector<std::vector<float>> samples;
};

// Decodes a conformance vector whole, mixed to one channel when `mix` is set.
Decoding Decode(const std::string& vector, bool mix) {
  Decoding result;
  const std::string name = "mono-mix-" + vector;
  ScratchFile scratch(name, ReadWholeFile(DataPath("vectors/" + vector)));
  const FileFormatDesc* desc = MpegReaderFormats()[kMp3Desc];
  std::unique_ptr<MpegFileReader> reader(
      static_cast<MpegFileReader*>(OpenMpegReader(scratch.Release(), name.c_str(), desc)));
  if (!reader || Failed(reader->Open())) return result;
  if (mix) result.mixed = reader->MixToMono();
  result.channels = reader->channels;
  RecordingSink sink(static_cast<int>(result.channels));
  Connect(reader.get(), &sink);
  EXPECT_EQ(sink.Run(), kOk);
  Disconnect(&sink);
  result.samples = sink.samples;
  return result;
}

class MonoMixTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MonoMixTest, IsTheMeanOfTheStereoDecoding) {
  const Decoding stereo = Decode(GetParam(), false);
  const Decoding mono = Decode(GetParam(), true);
  ASSERT_EQ(stereo.channels, 2u);
  ASSERT_TRUE(mono.mixed);
  ASSERT_EQ(mono.channels, 1u);
  ASSERT_EQ(stereo.samples.size(), 2u);
  ASSERT_EQ(mono.samples.size(), 1u);
  const std::vector<float>& left = stereo.samples[0];
  const std::vector<float>& right = stereo.samples[1];
  const std::vector<float>& mixed = mono.samples[0];
  ASSERT_EQ(mixed.size(), left.size());
  ASSERT_GT(mixed.size(), 0u);

  // Where the stream changes between stereo and mono frames (granules whose
  // channels are equal throughout), the plain decoding goes on with the
  // first channel's filter histories and the mixed one with their mean, for
  // the length of the filters: those samples are left out.
  constexpr size_t kGranule = 576;
  std::vector<bool> afterModeChange(mixed.size(), false);
  bool wasMono = false;
  for (size_t start = 0; start < mixed.size(); start += kGranule) {
    const size_t end = std::min(start + kGranule, mixed.size());
    bool same = true;
    for (size_t i = start; i < end && same; ++i) same = left[i] == right[i];
    if (start > 0 && same != wasMono) {
      for (size_t i = start; i < std::min(start + 2 * kGranule, mixed.size()); ++i) {
        afterModeChange[i] = true;
      }
    }
    wasMono = same;
  }
  // Where a channel reached full scale the plain decoding clipped it before
  // the mean; the mixed one clips the mean only. Elsewhere the two routes
  // differ by rounding alone, far below a 24-bit step.
  double worst = 0.0;
  size_t compared = 0;
  for (size_t i = 0; i < mixed.size(); ++i) {
    if (afterModeChange[i]) continue;
    if (std::fabs(left[i]) >= 1.0f || std::fabs(right[i]) >= 1.0f) continue;
    const float mean = static_cast<float>((static_cast<double>(right[i]) + left[i]) * 0.5);
    worst = std::max(worst, std::fabs(static_cast<double>(mixed[i]) - mean));
    ++compared;
  }
  // Some vectors clip often, or hold equal channels now and then.
  EXPECT_GT(compared, mixed.size() / 2);
  EXPECT_LT(worst, 1e-7) << "largest difference from the mean of the stereo decoding";
}

INSTANTIATE_TEST_SUITE_P(StereoVectors, MonoMixTest,
                         ::testing::Values("l1-fl2.bit", "l1-fl7.bit", "l2-fl11.bit", "l2-fl15.bit",
                                           "l2-test32.bit", "l3-he_mode.bit", "l3-hecommon.bit",
                                           "l3-sin1k0db.bit", "M2L3_intensity.bit",
                                           "M2L3_noise.bit"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           name.resize(name.find('.'));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(MonoMix, AMonoStreamIsLeftAsItIs) {
  const Decoding plain = Decode("l3-si.bit", false);
  const Decoding asked = Decode("l3-si.bit", true);
  EXPECT_FALSE(asked.mixed);
  EXPECT_EQ(asked.channels, 1u);
  EXPECT_EQ(asked.samples, plain.samples);
}

// The chain for one channel mixes stereo MPEG input in the decoder and needs
// no channel broker; for two channels the decoder does not mix.
TEST(MonoMix, TheChainMixesInTheDecoderWhenItGoesToOneChannel) {
  const struct {
    int channels;
    u32 rate;
    bool mixed;
    u32 outChannels;
    bool resampled;
  } cases[] = {
      {1, 0, true, 1, false},
      {1, 22050, true, 1, true},
      {2, 0, false, 2, false},
      {0, 0, false, 2, false},
  };
  for (const auto& c : cases) {
    const std::string name = "mono-mix-chain.mp3";
    ScratchFile scratch(name, SilentFrames(4));
    auto* reader = static_cast<MpegFileReader*>(
        OpenMpegReader(scratch.Release(), name.c_str(), MpegReaderFormats()[kMp3Desc]));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->Open(), kOk);
    ASSERT_EQ(reader->channels, 2u);
    FileFormatDesc desc;
    desc.subFormats = kSampleFormatList;
    desc.maxChannels = 1000;
    auto* sink = new PlainWriter(&desc);
    ASSERT_EQ(BuildChain(reader, sink, c.channels, c.rate), kOk);
    EXPECT_EQ(reader->mixesToMono(), c.mixed) << c.channels << " channels";
    EXPECT_EQ(reader->channels, c.outChannels);
    // No broker: the reader feeds the writer or the resampler before it.
    Sink* next = reader->peer();
    EXPECT_EQ(dynamic_cast<ChannelBrokerMorph*>(next), nullptr);
    EXPECT_EQ(next == sink, !c.resampled);
    const auto [frames, channels, rate, blockFrames] = sink->peer()->GetFormat();
    EXPECT_EQ(channels, c.outChannels);
    sink->Release();  // and the chain with it
  }
}

}  // namespace
}  // namespace audio::test
