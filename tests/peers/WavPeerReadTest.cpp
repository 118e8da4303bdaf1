// WAV and AU files written by ffmpeg and sox, read by the library: format,
// length and samples against the sine the test computes.
#include <gtest/gtest.h>

#include "WavPeerFixtures.h"

namespace audio::test::wavpeer {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.5;
constexpr u32 kFrames = 22050;

struct PeerCase {
  const char* what;
  const char* file;
  std::string command;  // writes `file` from the sine
  const char* description;
  const char* sampleFormat;
  int channels;
  u32 channelMask;
  double minSnr;  // dB; the measured value is in the comment
};

// The sine as a 64-bit float WAV, the input of the sox cases.
std::string Reference(int channels) {
  const std::string path = "reference" + std::to_string(channels) + ".wav";
  if (!FileExists(path)) {
    RunQuietly("ffmpeg -y " + SineFilter(channels, kRate, kSeconds) + " -c:a pcm_f64le " + path);
  }
  return path;
}

std::string Ffmpeg(const std::string& out, const std::string& codec, int channels = 2,
                   const std::string& extra = "") {
  return "ffmpeg -y " + SineFilter(channels, kRate, kSeconds) + " -c:a " + codec + " " + extra +
         " " + out;
}

std::string Sox(const std::string& out, const std::string& options, int channels = 2) {
  return "sox " + Reference(channels) + " " + options + " " + out;
}

constexpr const char* kWav = "Microsoft Waveform file";
constexpr const char* kAu = "Sun,NeXT,DEC Audio file";

std::vector<PeerCase> Cases() {
  return {
      // ffmpeg writes 8- and 16-bit PCM and the G.711 codes with plain
      // format tags, 24/32-bit PCM and floats as WAVE_FORMAT_EXTENSIBLE.
      {"ffmpeg 8-bit", "ff-u8.wav", Ffmpeg("ff-u8.wav", "pcm_u8"), kWav, "PCM 8-bit", 2, 3,
       33},  // measured 37.4 dB
      {"ffmpeg 16-bit", "ff-s16.wav", Ffmpeg("ff-s16.wav", "pcm_s16le"), kWav, "PCM 16-bit", 2, 3,
       80},  // measured 85.4 dB
      {"ffmpeg 24-bit", "ff-s24.wav", Ffmpeg("ff-s24.wav", "pcm_s24le"), kWav, "PCM 24-bit", 2, 3,
       125},  // measured 134.3 dB
      {"ffmpeg 32-bit", "ff-s32.wav", Ffmpeg("ff-s32.wav", "pcm_s32le"), kWav, "PCM 32-bit", 2, 3,
       145},  // measured 153.8 dB
      {"ffmpeg float", "ff-f32.wav", Ffmpeg("ff-f32.wav", "pcm_f32le"), kWav, "Float 32-bit", 2, 3,
       145},  // measured 153.8 dB
      {"ffmpeg double", "ff-f64.wav", Ffmpeg("ff-f64.wav", "pcm_f64le"), kWav, "Float 64-bit", 2, 3,
       145},  // measured 153.8 dB
      {"ffmpeg mu-law", "ff-mulaw.wav", Ffmpeg("ff-mulaw.wav", "pcm_mulaw"), kWav, "mu-Law", 2, 3,
       33},  // measured 37.5 dB
      {"ffmpeg A-law", "ff-alaw.wav", Ffmpeg("ff-alaw.wav", "pcm_alaw"), kWav, "A-Law", 2, 3,
       35},  // measured 39.0 dB
      {"ffmpeg 5.1 extensible", "ff-51.wav", Ffmpeg("ff-51.wav", "pcm_s16le", 6), kWav,
       "PCM 16-bit", 6, 0x3F, 80},  // measured 85.4 dB
      {"ffmpeg AU 16-bit", "ff-s16.au", Ffmpeg("ff-s16.au", "pcm_s16be"), kAu, "PCM 16-bit", 2, 3,
       80},  // measured 85.4 dB
      {"ffmpeg AU 8-bit", "ff-s8.au", Ffmpeg("ff-s8.au", "pcm_s8"), kAu, "PCM 8-bit", 2, 3,
       33},  // measured 37.4 dB
      {"ffmpeg AU mu-law", "ff-mulaw.au", Ffmpeg("ff-mulaw.au", "pcm_mulaw"), kAu, "mu-Law", 2, 3,
       33},  // measured 37.5 dB
      {"ffmpeg AU float", "ff-f32.au", Ffmpeg("ff-f32.au", "pcm_f32be"), kAu, "Float 32-bit", 2, 3,
       145},  // measured 153.8 dB
      // sox dithers when it reduces the width, which costs a few dB.
      {"sox 8-bit", "sox-u8.wav", Sox("sox-u8.wav", "-e unsigned -b 8"), kWav, "PCM 8-bit", 2, 3,
       32},  // measured 35.8 dB
      {"sox 16-bit", "sox-s16.wav", Sox("sox-s16.wav", "-e signed -b 16"), kWav, "PCM 16-bit", 2, 3,
       80},  // measured 84.0 dB
      {"sox 24-bit extensible", "sox-s24.wav", Sox("sox-s24.wav", "-e signed -b 24"), kWav,
       "PCM 24-bit", 2, 3, 130},  // measured 140.0 dB
      {"sox 32-bit extensible", "sox-s32.wav", Sox("sox-s32.wav", "-e signed -b 32"), kWav,
       "PCM 32-bit", 2, 3, 145},  // measured 153.8 dB
      {"sox float", "sox-f32.wav", Sox("sox-f32.wav", "-e float -b 32"), kWav, "Float 32-bit", 2, 3,
       140},  // measured 146.2 dB
      {"sox double", "sox-f64.wav", Sox("sox-f64.wav", "-e float -b 64"), kWav, "Float 64-bit", 2,
       3, 145},  // measured 153.8 dB
      {"sox mu-law", "sox-mulaw.wav", Sox("sox-mulaw.wav", "-e mu-law"), kWav, "mu-Law", 2, 3,
       33},  // measured 36.7 dB
      {"sox A-law", "sox-alaw.wav", Sox("sox-alaw.wav", "-e a-law"), kWav, "A-Law", 2, 3,
       35},  // measured 38.6 dB
      {"sox 4 channels", "sox-quad.wav", Sox("sox-quad.wav", "-e signed -b 16", 4), kWav,
       "PCM 16-bit", 4, 0x33, 80},  // measured 84.0 dB
      {"sox AU big-endian", "sox-be.au", Sox("sox-be.au", "-e signed -b 16"), kAu, "PCM 16-bit", 2,
       3, 80},  // measured 84.0 dB
      {"sox AU little-endian", "sox-le.au", Sox("sox-le.au", "-L -e signed -b 16"), kAu,
       "PCM 16-bit", 2, 3, 80},  // measured 84.0 dB
      {"sox AU little-endian 24-bit", "sox-le24.au", Sox("sox-le24.au", "-L -e signed -b 24"), kAu,
       "PCM 24-bit", 2, 3, 130},  // measured 140.0 dB
      {"sox AU little-endian A-law", "sox-le-alaw.au", Sox("sox-le-alaw.au", "-L -e a-law"), kAu,
       "A-Law", 2, 3, 35},  // measured 38.6 dB
      {"sox AU little-endian double", "sox-le-f64.au", Sox("sox-le-f64.au", "-L -e float -b 64"),
       kAu, "Float 64-bit", 2, 3, 145},  // measured 153.8 dB
  };
}

TEST(WavPeerRead, FilesOfFfmpegAndSoxReadWithTheirFormatAndSamples) {
  for (const PeerCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string path = ScratchPath(c.file);
    ASSERT_TRUE(RunQuietly(c.command) == 0) << c.command;
    const ReadResult read = ReadWithLibrary(path);
    ASSERT_EQ(read.open, kOk) << ResultMessage(read.open);
    EXPECT_EQ(read.description, c.description);
    EXPECT_EQ(read.sampleFormat, c.sampleFormat);
    EXPECT_EQ(read.channels, static_cast<u32>(c.channels));
    EXPECT_EQ(read.rate, static_cast<u32>(kRate));
    EXPECT_EQ(read.frames, kFrames);
    EXPECT_EQ(read.channelMask, c.channelMask);
    ASSERT_EQ(read.run, kOk) << ResultMessage(read.run);
    ASSERT_EQ(read.samples.size(), static_cast<size_t>(c.channels));
    ASSERT_EQ(read.samples[0].size(), kFrames);
    const double snr = SineSnr(read.samples, kRate);
    std::printf("  %-32s SNR %.1f dB\n", c.what, snr);
    EXPECT_GE(snr, c.minSnr);
  }
}

TEST(WavPeerRead, InfoTextsOfFfmpegBecomeTags) {
  const std::string path = ScratchPath("ff-info.wav");
  ASSERT_TRUE(RunQuietly(Ffmpeg(path, "pcm_s16le", 1,
                                "-metadata title='A Title' -metadata artist='An Artist' "
                                "-metadata comment='Some words' -metadata genre=Jazz "
                                "-metadata copyright=Nobody -metadata date=2026")) == 0);
  const ReadResult read = ReadWithLibrary(path);
  ASSERT_EQ(read.open, kOk);
  EXPECT_EQ(read.tags.at(kTagTitle), "A Title");
  EXPECT_EQ(read.tags.at(kTagArtist), "An Artist");
  EXPECT_EQ(read.tags.at(kTagComment), "Some words");
  EXPECT_EQ(read.tags.at(kTagGenre), "Jazz");
  EXPECT_EQ(read.tags.at(kTagCopyright), "Nobody");
  EXPECT_EQ(read.tags.at(kTagYear), "2026");
}

TEST(WavPeerRead, TheAnnotationOfASoxAuFileIsTheComment) {
  const std::string path = ScratchPath("sox-comment.au");
  ASSERT_TRUE(RunQuietly(Sox(path, "--comment 'Recorded at home' -e mu-law", 1)) == 0);
  const ReadResult read = ReadWithLibrary(path);
  ASSERT_EQ(read.open, kOk);
  EXPECT_EQ(read.tags.at(kTagComment), "Recorded at home");
  EXPECT_EQ(read.sampleFormat, "mu-Law");
}

}  // namespace
}  // namespace audio::test::wavpeer
