// MP3 files made by lame and MP2 files made by twolame, converted by
// audioMP32PCM16 and by the command-line tool, against ffmpeg's conversion of
// the same files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Audio.h"
#include "peers/MpegPeerFixtures.h"

namespace audio::test {
namespace {

struct EncodedCase {
  const char* name;
  int rate;
  int channels;
  // Encodes in.wav into the output path that follows it.
  const char* encoder;
  const char* extension;
  int frameSamples;
};

// Two tones per channel, different in each, well below the Nyquist
// frequency of the 22050 Hz output.
std::string MakeInput(const EncodedCase& c, const std::string& path) {
  const std::string remix =
      c.channels == 2 ? " remix 1v0.6,2v0.3 2v0.6,1v0.3" : " remix 1v0.5,2v0.5";
  const std::string command = "sox -r " + std::to_string(c.rate) + " -c 2 -n -b 16 " + path +
                              " synth 1.5 sine 330 sine 1250" + remix + " gain -3";
  return RunCommand(command).status == 0 ? path : "";
}

// ffmpeg's conversion to what audioMP32PCM16 produces, with the channel
// broker's down-mix (the mean of the two channels). Gives the number of bytes
// ffmpeg skipped at the start as junk, -1 when it failed.
long FfmpegReference(const std::string& input, const std::string& output, int channels) {
  const std::string mix = channels == 2 ? "-af \"pan=mono|c0=0.5*c0+0.5*c1\" " : "";
  const CommandResult run = RunCommand("ffmpeg -v verbose -y -i " + input + " " + mix +
                                       "-ar 22050 -ac 1 -c:a pcm_s16le " + output);
  if (run.status != 0) return -1;
  const std::string& log = run.output;
  const std::string notice = "Skipping ";
  const size_t at = log.find(notice);
  if (at == std::string::npos || log.find(" bytes of junk at 0", at) == std::string::npos) return 0;
  return std::strtol(log.c_str() + at + notice.size(), nullptr, 10);
}

class MpegConversionTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(MpegConversionTest, ToMono22050Pcm16LikeFfmpeg) {
  const EncodedCase& c = GetParam();
  const std::string stem = std::string("conv-") + c.name;
  const std::string wav = MakeInput(c, ScratchPath(stem + "-in.wav"));
  ASSERT_FALSE(wav.empty());
  const std::string encoded = ScratchPath(stem + "." + c.extension);
  ASSERT_EQ(RunCommand(std::string(c.encoder) + " " + wav + " " + encoded).status, 0) << c.encoder;

  const std::string ours = ScratchPath(stem + "-ours.wav");
  ASSERT_EQ(audioMP32PCM16(encoded.c_str(), ours.c_str()), 0);
  EXPECT_EQ(ProbeStream(ours),
            "codec_name=pcm_s16le\nsample_rate=22050\nchannels=1\nbits_per_sample=16\n");

  const std::string reference = ScratchPath(stem + "-ffmpeg.wav");
  const long junk = FfmpegReference(encoded, reference, c.channels);
  ASSERT_GE(junk, 0);
  WavContents a = ReadWav(ours);
  const WavContents b = ReadWav(reference);
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.channels, 1);
  // ffmpeg's demuxer takes the first frame of some streams (twolame's at
  // 44100 Hz) for junk and says so; that frame is then only in our output.
  if (junk > 0) {
    const size_t lead = static_cast<size_t>(c.frameSamples) * 22050 / static_cast<size_t>(c.rate);
    ASSERT_GT(a.length(), lead);
    a.samples[0].erase(a.samples[0].begin(), a.samples[0].begin() + static_cast<long>(lead));
  }
  // The two resamplers may end a few samples apart.
  EXPECT_NEAR(static_cast<double>(a.length()), static_cast<double>(b.length()), 16.0);
  EXPECT_EQ(BestLag(b.samples[0], a.samples[0], 64), 0);
  // Where ffmpeg started a frame later its synthesis filter starts empty:
  // the first 512 samples it decodes are not comparable.
  const long settle = junk > 0 ? 512 * 22050 / c.rate : 0;
  const double snr = SnrDb(std::vector<double>(b.samples[0].begin() + settle, b.samples[0].end()),
                           std::vector<double>(a.samples[0].begin() + settle, a.samples[0].end()));
  EXPECT_GT(snr, 40.0);
  std::printf("%-24s length %zu (ffmpeg %zu%s), SNR against ffmpeg %.1f dB\n", c.name, a.length(),
              b.length(), junk > 0 ? ", first frame skipped by ffmpeg" : "", snr);
}

INSTANTIATE_TEST_SUITE_P(
    LameAndTwolame, MpegConversionTest,
    ::testing::Values(
        EncodedCase{"mp3_44100_joint", 44100, 2, "lame --quiet -b 128 -m j", "mp3", 1152},
        EncodedCase{"mp3_48000_stereo", 48000, 2, "lame --quiet -b 160 -m s", "mp3", 1152},
        EncodedCase{"mp3_32000_mono", 32000, 1, "lame --quiet -b 64 -m m", "mp3", 1152},
        EncodedCase{"mp3_44100_vbr", 44100, 2, "lame --quiet -V 3", "mp3", 1152},
        EncodedCase{"mp3_22050_mpeg2_joint", 22050, 2, "lame --quiet -b 64 -m j", "mp3", 576},
        EncodedCase{"mp3_16000_mpeg2_mono", 16000, 1, "lame --quiet -b 32 -m m", "mp3", 576},
        EncodedCase{"mp3_11025_mpeg25_mono", 11025, 1, "lame --quiet -b 24 -m m", "mp3", 576},
        EncodedCase{"mp3_8000_mpeg25_stereo", 8000, 2, "lame --quiet -b 24 -m s", "mp3", 576},
        EncodedCase{"mp2_48000_stereo", 48000, 2, "twolame --quiet -b 192 -m s", "mp2", 1152},
        EncodedCase{"mp2_44100_joint", 44100, 2, "twolame --quiet -b 192 -m j", "mp2", 1152},
        EncodedCase{"mp2_32000_mono", 32000, 1, "twolame --quiet -b 96 -m m", "mp2", 1152},
        EncodedCase{"mp2_24000_mpeg2_dual", 24000, 2, "twolame --quiet -b 96 -m d", "mp2", 1152},
        EncodedCase{"mp2_16000_mpeg2_mono", 16000, 1, "twolame --quiet -b 48 -m m", "mp2", 1152}),
    [](const ::testing::TestParamInfo<EncodedCase>& param) { return param.param.name; });

TEST(MpegCliTest, ConvertsAnMp3AsTheExportDoes) {
  const EncodedCase c{"cli", 44100, 2, "lame --quiet -b 128", "mp3", 1152};
  const std::string wav = MakeInput(c, ScratchPath("cli-mp3-in.wav"));
  ASSERT_FALSE(wav.empty());
  const std::string mp3 = ScratchPath("cli-mp3-in.mp3");
  ASSERT_EQ(RunCommand("lame --quiet -b 128 " + wav + " " + mp3).status, 0);

  const std::string viaCli = ScratchPath("cli-mp3-out.wav");
  CommandResult run =
      RunCommand(std::string(AUDIO_CLI_PATH) + " " + mp3 + " " + viaCli + " --to pcm16");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ProbeStream(viaCli),
            "codec_name=pcm_s16le\nsample_rate=22050\nchannels=1\nbits_per_sample=16\n");

  const std::string viaExport = ScratchPath("cli-mp3-export.wav");
  ASSERT_EQ(audioMP32PCM16(mp3.c_str(), viaExport.c_str()), 0);
  const WavContents a = ReadWav(viaCli);
  const WavContents b = ReadWav(viaExport);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.length(), b.length());
  // Both dither, so the two files differ in their last bit only.
  EXPECT_GT(SnrDb(b.samples[0], a.samples[0]), 60.0);

  // --info reports what the reader found.
  run = RunCommand(std::string(AUDIO_CLI_PATH) + " --info " + mp3);
  ASSERT_EQ(run.status, 0);
  const std::string& output = run.output;
  EXPECT_NE(output.find("MPEG Layer III Audio stream"), std::string::npos) << output;
  EXPECT_NE(output.find("MPEG-1 layer III"), std::string::npos) << output;
  EXPECT_NE(output.find("66150 (1.500 s)"), std::string::npos) << output;
  EXPECT_NE(output.find("channels:         2"), std::string::npos) << output;

  // Bound for one channel, the stereo stream is mixed in the decoder, and
  // the chain has no channel broker.
  run = RunCommand(std::string(AUDIO_CLI_PATH) + " -v --channels 1 " + mp3 + " " +
                   ScratchPath("cli-mp3-mono.wav"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\ndecoder:   2 to 1 channels, mixed before synthesis\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("broker:"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace audio::test
