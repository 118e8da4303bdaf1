// A WAV file of known content encoded by lame (which records its encoder
// delay and padding in an Info or Xing header) and converted back with its
// rate and channel count kept: the result has the input's length and lines up
// with it sample for sample.
#include <gtest/gtest.h>

#include <string>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/SampleFormat.h"
#include "peers/MpegPeerFixtures.h"

namespace audio::test {
namespace {

// The bit rates leave room for lame's header: in a smaller first frame lame
// writes none, and the stream keeps its delay and padding.
struct GaplessCase {
  const char* name;
  int rate;
  int channels;
  const char* lameOptions;
  double minSnrDb;  // against the input, at lag 0
};

class MpegGaplessTest : public ::testing::TestWithParam<GaplessCase> {};

TEST_P(MpegGaplessTest, LengthAndAlignmentOfTheInput) {
  const GaplessCase& c = GetParam();
  const std::string stem = std::string("gapless-") + c.name;
  const std::string input = ScratchPath(stem + "-in.wav");
  const std::string mp3 = ScratchPath(stem + ".mp3");
  const std::string output = ScratchPath(stem + "-out.wav");
  const std::string ffmpeg = ScratchPath(stem + "-ffmpeg.wav");

  // Sweeps, which correlate with themselves at one lag only, over a length
  // that is no multiple of any frame size.
  const int length = c.rate * 13 / 10 + 7;
  const int top = c.rate * 2 / 5;
  const std::string sweeps =
      c.channels == 2 ? " sine 100-" + std::to_string(top) + " sine " + std::to_string(top) + "-100"
                      : " sine 100-" + std::to_string(top);
  ASSERT_EQ(RunCommand("sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                       " -n -b 16 " + input + " synth " + std::to_string(length) + "s" + sweeps +
                       " gain -6")
                .status,
            0);
  ASSERT_EQ(
      RunCommand(std::string("lame --quiet ") + c.lameOptions + " " + input + " " + mp3).status, 0);

  AudioConverter converter(LibraryRegistry());
  ASSERT_EQ(
      converter.Convert(mp3.c_str(), output.c_str(), kPcm16Name, 0, 0, kAutoFormat, kAutoFormat),
      kOk);
  ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + mp3 + " -c:a pcm_s16le " + ffmpeg).status, 0);

  const WavContents in = ReadWav(input);
  const WavContents out = ReadWav(output);
  const WavContents reference = ReadWav(ffmpeg);
  ASSERT_TRUE(in.ok && out.ok && reference.ok);
  ASSERT_EQ(in.length(), static_cast<size_t>(length));
  EXPECT_EQ(out.rate, c.rate);
  ASSERT_EQ(out.channels, c.channels);
  EXPECT_EQ(out.length(), in.length());
  // ffmpeg also drops the delay and the padding that lame recorded.
  EXPECT_EQ(reference.length(), in.length());

  for (int ch = 0; ch < c.channels; ++ch) {
    const auto& original = in.samples[static_cast<size_t>(ch)];
    const auto& decoded = out.samples[static_cast<size_t>(ch)];
    // Wide enough to see a shift by the decoder delay, the encoder delay or
    // both.
    EXPECT_EQ(BestLag(original, decoded, 1700), 0) << "channel " << ch;
    const double snr = SnrDb(original, decoded);
    EXPECT_GT(snr, c.minSnrDb) << "channel " << ch;
    const double againstFfmpeg = SnrDb(reference.samples[static_cast<size_t>(ch)], decoded);
    EXPECT_GT(againstFfmpeg, 60.0) << "channel " << ch;
    std::printf(
        "%-20s channel %d: length %zu of %zu, SNR %.1f dB against the input, %.1f dB "
        "against ffmpeg\n",
        c.name, ch, out.length(), in.length(), snr, againstFfmpeg);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lame, MpegGaplessTest,
    ::testing::Values(GaplessCase{"cbr_44100_stereo", 44100, 2, "-b 192", 20.0},
                      GaplessCase{"vbr_44100_stereo", 44100, 2, "-V 2", 20.0},
                      GaplessCase{"cbr_48000_mono", 48000, 1, "-b 128", 20.0},
                      GaplessCase{"mpeg2_22050_stereo", 22050, 2, "-b 64", 15.0},
                      GaplessCase{"mpeg2_16000_mono", 16000, 1, "-b 64", 15.0},
                      GaplessCase{"mpeg25_8000_mono", 8000, 1, "-b 32", 10.0}),
    [](const ::testing::TestParamInfo<GaplessCase>& param) { return param.param.name; });

}  // namespace
}  // namespace audio::test
