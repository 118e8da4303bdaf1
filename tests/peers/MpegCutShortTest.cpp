// lame files cut short, as broken downloads are: the stream ends before the
// frames its Info header announces, so it ends in audio, not in the encoder's
// padding. Decoded, such a file is as long as mpg123 makes it, and its samples
// are the start of the whole file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "support/CommandRunner.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

constexpr int kMp3Desc = 3;  // "mp3" in MpegReaderFormats()

bool HaveTools() {
  return RunQuietly("lame --version") == 0 && RunQuietly("mpg123 --version") == 0 &&
         RunQuietly("sox --version") == 0;
}

struct Decoded {
  ResultCode open = kUnknownError;
  std::vector<std::vector<float>> samples;
  size_t length() const { return samples.empty() ? 0 : samples[0].size(); }
};

Decoded DecodeWithUs(const std::string& path) {
  Decoded out;
  platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  if (file == platform::kInvalidFile) return out;
  std::unique_ptr<FileReaderSource> reader(
      OpenMpegReader(file, path.c_str(), MpegReaderFormats()[kMp3Desc]));
  if (!reader) return out;
  out.open = reader->Open();
  if (Failed(out.open)) return out;
  RecordingSink sink(static_cast<int>(reader->GetFormat().channels));
  Connect(reader.get(), &sink);
  EXPECT_EQ(sink.Run(), kOk);
  Disconnect(&sink);
  out.samples = sink.samples;
  return out;
}

// mpg123's float decoding, with its gapless trimming (the default).
std::vector<std::vector<float>> DecodeWithMpg123(const std::string& path, int channels) {
  const std::string raw = path + ".f32";
  std::vector<std::vector<float>> out(static_cast<size_t>(channels));
  if (RunCommand("mpg123 -q -e f32 -s " + path + " > " + raw, ErrorOutput::kDiscarded).status != 0)
    return out;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(raw);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float x;
    std::memcpy(&x, &bytes[i], 4);
    out[(i / 4) % static_cast<size_t>(channels)].push_back(x);
  }
  return out;
}

std::vector<double> Widened(const std::vector<float>& x) {
  return std::vector<double>(x.begin(), x.end());
}

struct Case {
  const char* name;
  int rate;
  int channels;
  const char* lameOptions;
  // Byte counts the file is cut at; 0 stands for three lengths of the first
  // frame: the Info frame and two audio frames at 48000 Hz, where no frame is
  // padded, and the second of them cut at 44100 Hz.
  std::vector<size_t> cuts;
};

// The length of the first frame, from its header (constant bit rate, no
// padding at the rates used below).
size_t FirstFrameBytes(const std::vector<std::uint8_t>& mp3) {
  if (mp3.size() < 4 || mp3[0] != 0xFF) return 0;
  const bool mpeg1 = ((mp3[1] >> 3) & 1) != 0;
  static const int kRates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kRates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  const int kbps = (mpeg1 ? kRates1 : kRates2)[mp3[2] >> 4];
  static const int kSampleRates[] = {44100, 48000, 32000};
  int rate = kSampleRates[(mp3[2] >> 2) & 3];
  if (!mpeg1) rate /= 2;
  const int padding = (mp3[2] >> 1) & 1;
  return static_cast<size_t>((mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding);
}

TEST(MpegCutShortTest, CutLameFilesKeepTheirAudioAsMpg123Does) {
  if (!HaveTools()) GTEST_SKIP() << "lame, mpg123 or sox missing";
  const Case cases[] = {
      {"cbr_44100_stereo", 44100, 2, "-b 128", {3000, 5000, 7000, 9000, 0}},
      {"cbr_48000_stereo", 48000, 2, "-b 128", {2000, 6001, 0}},
      {"vbr_44100_stereo", 44100, 2, "-V 2", {3000, 9000, 20000}},
      {"mpeg2_22050_mono", 22050, 1, "-b 64", {1000, 3000, 7000}},
  };
  std::printf("%-18s %6s %8s %8s %8s %8s\n", "file", "cut at", "ours", "mpg123", "whole", "SNR dB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = std::string("cutshort-") + c.name;
    const std::string wav = ScratchPath(stem + ".wav");
    const std::string mp3 = ScratchPath(stem + ".mp3");
    const std::string sweeps = c.channels == 2 ? " sine 200-5000 sine 4000-300" : " sine 200-5000";
    ASSERT_EQ(
        RunQuietly("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                   " -b 16 " + wav + " synth 3.1" + sweeps + " gain -6"),
        0);
    ASSERT_EQ(RunQuietly(std::string("lame --quiet ") + c.lameOptions + " " + wav + " " + mp3), 0);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(mp3);
    const Decoded whole = DecodeWithUs(mp3);
    ASSERT_EQ(whole.open, kOk);
    ASSERT_EQ(whole.samples.size(), static_cast<size_t>(c.channels));
    // The whole file as mpg123 has it: the cuts are held to the same peer.
    EXPECT_EQ(whole.length(), DecodeWithMpg123(mp3, c.channels)[0].size());

    for (size_t cut : c.cuts) {
      if (cut == 0) cut = 3 * FirstFrameBytes(bytes);
      SCOPED_TRACE(cut);
      ASSERT_GT(cut, 0u);
      ASSERT_LT(cut, bytes.size());
      const std::string part = ScratchPath(stem + "-" + std::to_string(cut) + ".mp3");
      WriteWholeFile(part, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
      const Decoded ours = DecodeWithUs(part);
      ASSERT_EQ(ours.open, kOk);
      const auto theirs = DecodeWithMpg123(part, c.channels);
      ASSERT_GT(theirs[0].size(), 0u);
      EXPECT_EQ(ours.length(), theirs[0].size());
      double worst = 999.0;
      for (int ch = 0; ch < c.channels; ++ch) {
        const auto& mine = ours.samples[static_cast<size_t>(ch)];
        const auto& all = whole.samples[static_cast<size_t>(ch)];
        ASSERT_LE(mine.size(), all.size());
        EXPECT_TRUE(std::equal(mine.begin(), mine.end(), all.begin()))
            << "channel " << ch << " is not the start of the whole file's";
        const double snr = SnrDb(Widened(theirs[static_cast<size_t>(ch)]), Widened(mine));
        worst = snr < worst ? snr : worst;
      }
      EXPECT_GT(worst, 90.0);
      std::printf("%-18s %6zu %8zu %8zu %8zu %8.1f\n", c.name, cut, ours.length(), theirs[0].size(),
                  whole.length(), worst);
    }
  }
}

}  // namespace
}  // namespace audio::test
