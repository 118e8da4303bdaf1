// RF64 with the outside tools: files that ffmpeg writes in that form are read
// and converted, and an output beyond 4 GiB is one that ffprobe and sox read
// to the exact length.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "WavPeerFixtures.h"
#include "api/Audio.h"

namespace audio::test::wavpeer {
namespace {

constexpr int kRate = 44100;
constexpr u32 kFrames = 22050;

// A 1 kHz sine in both channels, so that a mix to mono is the same sine.
const std::string kSameSine =
    "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=0.5'";

// The first four bytes of a file, which name its form.
std::string Head(const std::string& path) {
  char head[4] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return std::string(head, got);
}

// The library's value of a sample that ffmpeg decodes as `value`: ffmpeg
// divides a b-bit integer s by 2^(b-1), the library maps it to
// (s + 0.5) / (2^(b-1) - 0.5). Floats pass unchanged.
double LibraryValue(double value, int bits) {
  if (bits == 0) return value;
  const double half = std::ldexp(1.0, bits - 1);
  return (std::round(value * half) + 0.5) / (half - 0.5);
}

struct Rf64Case {
  const char* what;
  const char* file;
  const char* codec;
  const char* rf64;  // ffmpeg's -rf64 mode
  const char* head;
  const char* sampleFormat;
  int bits;        // 0 for floats
  double readSnr;  // dB, least against ffmpeg's decoding; measured values in comments
  double keptSnr;  // dB, least of the kept conversion against the input
};

const Rf64Case kCases[] = {
    // 16-bit integers and floats pass exactly (an SNR of 999 means equal);
    // 24-bit integers lose the last bits to the library's 32-bit floats.
    {"RF64 16-bit", "rf64-s16.wav", "pcm_s16le", "always", "RF64", "PCM 16-bit", 16, 150,
     999},  // measured 154.1 and 999 dB
    {"RF64 24-bit", "rf64-s24.wav", "pcm_s24le", "always", "RF64", "PCM 24-bit", 24, 130,
     128},  // measured 135.0 and 132.5 dB
    // A fact count that defers to the ds64 chunk.
    {"RF64 float", "rf64-f32.wav", "pcm_f32le", "always", "RF64", "Float 32-bit", 0, 999,
     999},  // measured 999 and 999 dB
    // Below 4 GiB "auto" writes RIFF with a JUNK chunk kept for a ds64.
    {"RIFF of -rf64 auto", "rf64-auto.wav", "pcm_s16le", "auto", "RIFF", "PCM 16-bit", 16, 150,
     999},  // measured 154.1 and 999 dB
};

std::string MakeInput(const Rf64Case& c) {
  const std::string path = ScratchPath(c.file);
  const std::string command =
      "ffmpeg -y " + kSameSine + " -c:a " + c.codec + " -rf64 " + c.rf64 + " '" + path + "'";
  EXPECT_TRUE(RunQuietly(command) == 0) << command;
  return path;
}

TEST(WavRf64Peer, FilesOfFfmpegReadAsItDecodesThem) {
  for (const Rf64Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = MakeInput(c);
    EXPECT_EQ(Head(path), c.head);
    const ReadResult read = ReadWithLibrary(path);
    ASSERT_EQ(read.open, kOk) << ResultMessage(read.open);
    EXPECT_EQ(read.description, "Microsoft Waveform file");
    EXPECT_EQ(read.sampleFormat, c.sampleFormat);
    EXPECT_EQ(read.channels, 2u);
    EXPECT_EQ(read.rate, static_cast<u32>(kRate));
    EXPECT_EQ(read.frames, kFrames);
    ASSERT_EQ(read.run, kOk) << ResultMessage(read.run);
    const std::vector<std::vector<double>> decoded = DecodeWithFfmpeg(path, 2);
    double lowest = 1000.0;
    for (size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(read.samples[ch].size(), kFrames);
      ASSERT_EQ(decoded[ch].size(), kFrames);
      std::vector<double> expected;
      for (double v : decoded[ch]) expected.push_back(LibraryValue(v, c.bits));
      lowest = std::min(lowest, SnrDb(expected, read.samples[ch]));
    }
    // What is left is the rounding of the library's 32-bit float samples.
    std::printf("  %-20s against ffmpeg's decoding: SNR %.1f dB\n", c.what, lowest);
    EXPECT_GE(lowest, c.readSnr);
  }
}

TEST(WavRf64Peer, FilesOfFfmpegConvertThroughTheCliAndTheExports) {
  for (const Rf64Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = MakeInput(c);

    // The command-line tool with rounding keeps the samples.
    const std::string kept = ScratchPath("rf64-kept.wav");
    const std::string format = c.bits == 0 ? "Float 32-bit" : c.sampleFormat;
    const std::string command = std::string(AUDIO_CLI_PATH) + " --quantizer 0 --format '" + format +
                                "' '" + path + "' '" + kept + "'";
    ASSERT_TRUE(RunQuietly(command) == 0) << command;
    EXPECT_EQ(Head(kept), "RIFF");
    const std::vector<std::vector<double>> in = DecodeWithFfmpeg(path, 2);
    const std::vector<std::vector<double>> out = DecodeWithFfmpeg(kept, 2);
    double lowest = 1000.0;
    for (size_t ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(out[ch].size(), kFrames);
      lowest = std::min(lowest, SnrDb(in[ch], out[ch]));
    }
    std::printf("  %-20s -> %s through the tool: SNR %.1f dB\n", c.what, format.c_str(), lowest);
    EXPECT_GE(lowest, c.keptSnr);

    // The export mixes to mono and resamples to 22050 Hz.
    const std::string pcm16 = ScratchPath("rf64-pcm16.wav");
    ASSERT_EQ(audioWAV2PCM16(path.c_str(), pcm16.c_str()), 0);
    EXPECT_EQ(CommandOutput("sox --i -s '" + pcm16 + "'"), "11025\n");
    const std::vector<std::vector<double>> mono = DecodeWithFfmpeg(pcm16, 1);
    ASSERT_EQ(mono[0].size(), 11025u);
    // The edges see the filter run into the ends of the input.
    std::vector<double> expected;
    std::vector<double> actual;
    for (size_t i = 220; i + 220 < mono[0].size(); ++i) {
      expected.push_back(0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * i / 22050));
      actual.push_back(mono[0][i]);
    }
    const double snr = SnrDb(expected, actual);
    std::printf("  %-20s -> PCM 16-bit 22050 Hz mono: SNR %.1f dB\n", c.what, snr);
    EXPECT_GE(snr, 78.0);  // measured 83.4 to 85.5 dB
  }
}

// Removes the files it names when the test ends, however it ends.
class RemovedAtExit {
 public:
  explicit RemovedAtExit(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~RemovedAtExit() {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }
  RemovedAtExit(const RemovedAtExit&) = delete;
  RemovedAtExit& operator=(const RemovedAtExit&) = delete;

 private:
  std::vector<std::string> paths_;
};

TEST(WavRf64Peer, AnOutputBeyondFourGibibytesIsRf64OfTheExactLength) {
  // 48 minutes of stereo at 96000 Hz in 64-bit floats: 4423680000 bytes of
  // samples, from an input of 508 MB.
  constexpr u32 kOutFrames = 276480000;
  constexpr std::uintmax_t kNeeded = std::uintmax_t{10} << 30;
  const std::uintmax_t available = std::filesystem::space(".").available;
  if (available < kNeeded) {
    GTEST_SKIP() << "needs 10 GB of free disk for a 4.4 GB output, has " << available / (1u << 20)
                 << " MB";
  }
  const std::string in = ScratchPath("long-in.wav");
  const std::string out = ScratchPath("long-out.wav");
  const RemovedAtExit cleanup({in, out});

  ASSERT_TRUE(RunQuietly("ffmpeg -y -f lavfi -i sine=f=1000:r=44100:d=2880 -ac 2 -c:a pcm_s16le '" +
                         in + "'") == 0);
  const std::string command = std::string(AUDIO_CLI_PATH) +
                              " --format 'Float 64-bit' --rate 96000 '" + in + "' '" + out + "'";
  ASSERT_TRUE(RunQuietly(command) == 0) << command;
  EXPECT_EQ(Head(out), "RF64");
  EXPECT_GT(std::filesystem::file_size(out), std::uintmax_t{1} << 32);

  const std::map<std::string, std::string> facts = Probe(out);
  EXPECT_EQ(facts.count("duration_ts") ? facts.at("duration_ts") : "", "276480000");
  EXPECT_EQ(facts.count("sample_rate") ? facts.at("sample_rate") : "", "96000");
  EXPECT_EQ(CommandOutput("sox --i -s '" + out + "'"), "276480000\n");
  EXPECT_EQ(CommandOutput("sox --i -D '" + out + "'"), "2880.000000\n");

  // The reader finds the same length, and the last 4800 frames, read from
  // beyond 4 GiB, are those sox reads there.
  const FormatRegistry& registry = LibraryRegistry();
  FileReaderSource* reader = nullptr;
  ASSERT_EQ(registry.OpenSource(&reader, out.c_str(), kAutoFormat), kOk);
  ASSERT_EQ(reader->Open(), kOk);
  EXPECT_STREQ(reader->sampleFormat, "Float 64-bit");
  EXPECT_EQ(reader->frames, kOutFrames);
  constexpr u32 kTail = 4800;
  EXPECT_EQ(reader->Seek(kOutFrames - kTail), kOutFrames - kTail);
  CollectingSink sink;
  Connect(reader, &sink);
  const ResultCode run = sink.Run();
  // The sink lives on the stack: unlinked, releasing the reader leaves it be.
  Disconnect(reader);
  reader->Release();
  ASSERT_EQ(run, kOk);
  ASSERT_EQ(sink.frames(), kTail);
  const std::string raw =
      CommandOutput("sox '" + out + "' -t f64 - trim " + std::to_string(kOutFrames - kTail) + "s");
  ASSERT_EQ(raw.size(), kTail * 2 * sizeof(double));
  double lowest = 1000.0;
  for (size_t ch = 0; ch < 2; ++ch) {
    std::vector<double> expected;
    for (size_t i = 0; i < kTail; ++i) {
      double v;
      std::memcpy(&v, raw.data() + (i * 2 + ch) * sizeof v, sizeof v);
      expected.push_back(v);
    }
    lowest = std::min(lowest, SnrDb(expected, std::vector<double>(sink.samples[ch].begin(),
                                                                  sink.samples[ch].end())));
  }
  std::printf("  last %u frames against sox: SNR %.1f dB\n", kTail, lowest);
  EXPECT_GE(lowest, 120.0);
}

}  // namespace
}  // namespace audio::test::wavpeer
