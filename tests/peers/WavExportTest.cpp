// The conversion exports on WAV and AU files that ffmpeg and sox write:
// format, channels, rate and length of the output as ffprobe and sox see
// them, the samples against the sine, and the INFO texts carried over.
#include <gtest/gtest.h>

#include "WavPeerFixtures.h"
#include "api/Audio.h"

namespace audio::test::wavpeer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every input is 0.5 s at 44100 Hz, so 22050 frames; converted to 22050 Hz it holds 11025 samples
// and to 8000 Hz 4000, the counts the tests below expect.
constexpr int kInRate = 44100;
constexpr double kSeconds = 0.5;

// A 1 kHz sine in every channel, so that any mix to mono is the same sine.
std::string SameSineFilter(int channels, int rate) {
  std::string expression;
  // Channels are joined by '|', one expression each, so two channels give
  // 0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t).
  for (int c = 0; c < channels; ++c)
    expression += (c > 0 ? "|" : "") + std::string("0.5*sin(2*PI*1000*t)");
  // std::to_string(0.5) yields 0.500000, which aevalsrc takes as the duration in seconds.
  return "-f lavfi -i 'aevalsrc=" + expression + ":s=" + std::to_string(rate) +
         ":d=" + std::to_string(kSeconds) + "'";
}

// A missing key gives the empty string, so a fact ffprobe did not print fails the EXPECT_EQ with a
// readable value instead of throwing as at() would.
std::string Fact(const std::map<std::string, std::string>& facts, const std::string& key) {
  const auto it = facts.find(key);
  return it != facts.end() ? it->second : "";
}

// The resampler's filter delays nothing and the input starts at phase 0, so
// the output is the sine at the output rate; its first and last milliseconds
// see the filter run into the edges of the input and are left out.
double MonoSineSnr(const std::vector<double>& samples, double rate) {
  // The edge is rate / 100 samples at each end: 220 of 11025 at 22050 Hz, 80 of 4000 at 8000 Hz.
  const size_t edge = static_cast<size_t>(rate / 100);
  // An output too short to keep anything gives -1000 dB, which fails every threshold in the tests.
  if (samples.size() <= 2 * edge) return -1000.0;
  std::vector<double> expected;
  std::vector<double> actual;
  for (size_t i = edge; i + edge < samples.size(); ++i) {
    // The phase uses the sample's own index i, not i - edge, so the kept samples stay aligned with
    // the sine that began at sample 0.
    expected.push_back(0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * i / rate));
    actual.push_back(samples[i]);
  }
  return SnrDb(expected, actual);
}

// what names the case in traces and in the printed line; file is the name command writes, relative
// to the working directory, and the same name is handed to the conversion.
struct InputCase {
  const char* what;
  const char* file;
  std::string command;
  double minSnr;  // dB through audioWAV2PCM16; the measured value is in the comment
};

// Every ffmpeg input carries the same 44100 Hz sine; only the codec, which sets the sample coding,
// and the channel count change, while ffmpeg picks the container from the extension, .wav or .au.
std::string FfmpegInput(const std::string& file, const std::string& codec, int channels = 2) {
  return "ffmpeg -y " + SameSineFilter(channels, kInRate) + " -c:a " + codec + " " + file;
}

std::string SoxInput(const std::string& file, const std::string& options) {
  // same-sine.wav, a 64-bit float WAV, is made only if it is not there yet and is shared by every
  // sox case; Inputs() builds the commands, so it exists before any sox command runs.
  if (!FileExists("same-sine.wav")) {
    RunQuietly("ffmpeg -y " + SameSineFilter(2, kInRate) + " -c:a pcm_f64le same-sine.wav");
  }
  // sox converts that file with options such as -L or -e mu-law into the file the case names.
  return "sox same-sine.wav " + options + " " + file;
}

// Thresholds sit a few dB under the measured values; the 8-bit and G.711 inputs end near 40 dB,
// and the wider ones all end near 85 dB, where the 16-bit output bounds them.
std::vector<InputCase> Inputs() {
  return {
      {"ffmpeg 8-bit", "in-u8.wav", FfmpegInput("in-u8.wav", "pcm_u8"), 33},  // measured 37.9 dB
      {"ffmpeg 16-bit", "in-s16.wav", FfmpegInput("in-s16.wav", "pcm_s16le"),
       78},  // measured 83.4 dB
      {"ffmpeg 24-bit", "in-s24.wav", FfmpegInput("in-s24.wav", "pcm_s24le"),
       78},  // measured 85.5 dB
      {"ffmpeg 32-bit", "in-s32.wav", FfmpegInput("in-s32.wav", "pcm_s32le"),
       78},  // measured 85.4 dB
      {"ffmpeg float", "in-f32.wav", FfmpegInput("in-f32.wav", "pcm_f32le"),
       78},  // measured 85.4 dB
      {"ffmpeg double", "in-f64.wav", FfmpegInput("in-f64.wav", "pcm_f64le"),
       78},  // measured 85.4 dB
      {"ffmpeg mu-law", "in-mulaw.wav", FfmpegInput("in-mulaw.wav", "pcm_mulaw"),
       35},  // measured 41.1 dB
      {"ffmpeg A-law", "in-alaw.wav", FfmpegInput("in-alaw.wav", "pcm_alaw"),
       35},  // measured 42.6 dB
      {"ffmpeg 5.1 extensible", "in-51.wav", FfmpegInput("in-51.wav", "pcm_s16le", 6),
       78},                                                                 // measured 83.4 dB
      {"ffmpeg AU", "in-be.au", FfmpegInput("in-be.au", "pcm_s16be"), 78},  // measured 83.4 dB
      {"sox 16-bit", "in-sox16.wav", SoxInput("in-sox16.wav", "-e signed -b 16"),
       78},  // measured 83.2 dB
      {"sox 24-bit extensible", "in-sox24.wav", SoxInput("in-sox24.wav", "-e signed -b 24"),
       78},  // measured 85.4 dB
      {"sox mu-law", "in-soxmu.wav", SoxInput("in-soxmu.wav", "-e mu-law"),
       35},  // measured 39.3 dB
      {"sox AU big-endian", "in-sox-be.au", SoxInput("in-sox-be.au", "-e signed -b 16"),
       78},  // measured 83.2 dB
      {"sox AU little-endian", "in-sox-le.au", SoxInput("in-sox-le.au", "-L -e signed -b 16"),
       78},  // measured 83.1 dB
  };
}

// Each case writes its input, converts it to the shared output path and checks it; an ASSERT
// failure ends the whole loop, and SCOPED_TRACE names the case in every failure.
TEST(WavExport, Pcm16GivesMono22050SixteenBitWavForEveryInput) {
  for (const InputCase& c : Inputs()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RunQuietly(c.command) == 0) << c.command;
    const std::string out = ScratchPath("pcm16-out.wav");
    ASSERT_EQ(audioWAV2PCM16(c.file, out.c_str()), 0);
    const std::map<std::string, std::string> facts = Probe(out);
    EXPECT_EQ(Fact(facts, "codec_name"), "pcm_s16le");
    EXPECT_EQ(Fact(facts, "channels"), "1");
    EXPECT_EQ(Fact(facts, "sample_rate"), "22050");
    // sox --i -s reads the sample count from the header, and the decoded count below must agree
    // with it: 0.5 s at 22050 Hz is 11025.
    EXPECT_EQ(CommandOutput("sox --i -s " + out), "11025\n");
    const std::vector<std::vector<double>> decoded = DecodeWithFfmpeg(out, 1);
    ASSERT_EQ(decoded[0].size(), 11025u);
    const double snr = MonoSineSnr(decoded[0], 22050);
    // The SNR is printed for every case so the measured values in the table can be checked again.
    std::printf("  %-24s -> PCM 16-bit 22050 Hz: SNR %.1f dB\n", c.what, snr);
    EXPECT_GE(snr, c.minSnr);
  }
}

TEST(WavExport, AuGivesMono8000MuLawAu) {
  // The 16-bit stereo sine is to become mono mu-law at 8000 Hz, 0.5 s giving 4000 samples.
  ASSERT_TRUE(RunQuietly(FfmpegInput("au-in.wav", "pcm_s16le")) == 0);
  const std::string out = ScratchPath("export.au");
  ASSERT_EQ(audioWAV2AU("au-in.wav", out.c_str()), 0);
  const std::map<std::string, std::string> facts = Probe(out);
  EXPECT_EQ(Fact(facts, "codec_name"), "pcm_mulaw");
  EXPECT_EQ(Fact(facts, "channels"), "1");
  EXPECT_EQ(Fact(facts, "sample_rate"), "8000");
  const Bytes file = ReadWholeFile(out);
  // An AU header takes at least 24 bytes, so reading the four magic bytes stays inside the file.
  ASSERT_GE(file.size(), 24u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), ".snd");
  EXPECT_EQ(CommandOutput("sox --i -s " + out), "4000\n");
  const std::vector<std::vector<double>> decoded = DecodeWithFfmpeg(out, 1);
  ASSERT_EQ(decoded[0].size(), 4000u);
  const double snr = MonoSineSnr(decoded[0], 8000);
  std::printf("  16-bit WAV -> mu-law 8000 Hz AU: SNR %.1f dB\n", snr);
  EXPECT_GE(snr, 30);  // measured 33.8 dB
}

// The same conversion call with a .wav name gives a mu-law WAV; besides ffprobe and sox, the
// library's own reader must name the format mu-Law and find 4000 frames.
TEST(WavExport, AuWithAWavOutputGivesAMuLawWav) {
  ASSERT_TRUE(RunQuietly(FfmpegInput("au-in.wav", "pcm_s16le")) == 0);
  const std::string out = ScratchPath("export-mulaw.wav");
  ASSERT_EQ(audioWAV2AU("au-in.wav", out.c_str()), 0);
  const std::map<std::string, std::string> facts = Probe(out);
  EXPECT_EQ(Fact(facts, "codec_name"), "pcm_mulaw");
  EXPECT_EQ(Fact(facts, "channels"), "1");
  EXPECT_EQ(Fact(facts, "sample_rate"), "8000");
  EXPECT_EQ(CommandOutput("sox --i -s " + out), "4000\n");
  const ReadResult read = ReadWithLibrary(out);
  ASSERT_EQ(read.open, kOk);
  EXPECT_EQ(read.sampleFormat, "mu-Law");
  EXPECT_EQ(read.frames, 4000u);
}

TEST(WavExport, InfoTextsOfFfmpegComeBackAsInfoChunks) {
  ASSERT_TRUE(RunQuietly("ffmpeg -y " + SameSineFilter(2, kInRate) +
                         " -c:a pcm_s16le -metadata title='Export Title' "
                         "-metadata artist='Export Artist' -metadata comment='Kept' info-in.wav") ==
              0);
  const std::string out = ScratchPath("info-out.wav");
  ASSERT_EQ(audioWAV2PCM16("info-in.wav", out.c_str()), 0);
  const std::map<std::string, std::string> facts = Probe(out);
  EXPECT_EQ(Fact(facts, "TAG:title"), "Export Title");
  EXPECT_EQ(Fact(facts, "TAG:artist"), "Export Artist");
  EXPECT_EQ(Fact(facts, "TAG:comment"), "Kept");
  // ffmpeg's own software entry is replaced by ours.
  EXPECT_EQ(Fact(facts, "TAG:encoder"), "Kovra v3.4");
}

TEST(WavExport, AnInputWithoutTitleGivesItsFileNameAsInam) {
  ASSERT_TRUE(RunQuietly("ffmpeg -y -bitexact " + SameSineFilter(1, kInRate) +
                         " -c:a pcm_s16le untitled-song.wav") == 0);
  const std::string out = ScratchPath("untitled-out.wav");
  ASSERT_EQ(audioWAV2PCM16("untitled-song.wav", out.c_str()), 0);
  EXPECT_EQ(Fact(Probe(out), "TAG:title"), "untitled-song");
}

TEST(WavExport, BadInputGivesItsCodeAndMessage) {
  // Each case holds a small hand-built file, the code the conversion must return and the text
  // audioGetErrorMsg must give for that code; both bad WAV cases expect the same code and text.
  struct Case {
    const char* what;
    const char* file;
    Bytes bytes;
    unsigned code;
    const char* message;
  } cases[] = {
      {"truncated RIFF",
       "bad-in.wav",
       {'R', 'I', 'F', 'F', 8, 0, 0, 0, 'W', 'A', 'V', 'E'},
       0x8004020Du,
       "Invalid or corrupted file"},
      {"WAV with zero channels",
       "bad-in.wav",
       {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm', 't',
        ' ', 16,  0,   0,   0,  1, 0,   0,   0,   0x40, 0x1F, 0,   0,   0,   0,
        0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0},
       0x8004020Du,
       "Invalid or corrupted file"},
      {"AU with zero channels",
       "bad-in.au",
       {'.', 's', 'n', 'd', 0, 0,    0,    24, 0, 0, 0, 2, 0,
        0,   0,   3,   0,   0, 0x1F, 0x40, 0,  0, 0, 0, 1, 2},
       0x8004020Cu,
       "File is corrupt or not of the expected format"},
      {"AU with encoding 23",
       "bad-in.au",
       {'.', 's', 'n', 'd', 0, 0,    0,    24, 0, 0, 0, 2, 0,
        0,   0,   23,  0,   0, 0x1F, 0x40, 0,  0, 0, 1, 1, 2},
       0x8004020Bu,
       "Unsupported compression type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(ScratchPath(c.file), c.bytes);
    const int code = audioWAV2PCM16(c.file, "bad-out.wav");
    // The codes have the top bit set, so as int they are negative; the cast compares them with the
    // hex constants as written.
    EXPECT_EQ(static_cast<unsigned>(code), c.code);
    char message[128];
    // The text is written into a 128-byte buffer and compared as a C string.
    audioGetErrorMsg(code, message, sizeof message);
    EXPECT_STREQ(message, c.message);
  }
}

}  // namespace
}  // namespace audio::test::wavpeer
