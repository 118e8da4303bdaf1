// An MP3 stream cut out of a longer one starts with frames whose main data
// lay in the frames before the cut. Those frames cannot be decoded, yet they
// keep their place in the time line, as silence, as mpg123 keeps them: the
// stream has mpg123's length and lines up with it at lag 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/mpeg/MpegFileReader.h"
#include "formats/mpeg/MpegFormat.h"
#include "peers/MpegPeerFixtures.h"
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

std::vector<std::vector<double>> DecodeWithUs(const std::string& path) {
  std::vector<std::vector<double>> out;
  platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  if (file == platform::kInvalidFile) return out;
  std::unique_ptr<FileReaderSource> reader(
      OpenMpegReader(file, path.c_str(), MpegReaderFormats()[kMp3Desc]));
  if (!reader) return out;
  EXPECT_EQ(reader->Open(), kOk);
  RecordingSink sink(static_cast<int>(reader->GetFormat().channels));
  Connect(reader.get(), &sink);
  EXPECT_EQ(sink.Run(), kOk);
  Disconnect(&sink);
  for (const auto& channel : sink.samples) out.emplace_back(channel.begin(), channel.end());
  return out;
}

std::vector<std::vector<double>> DecodeWithMpg123(const std::string& path, int channels) {
  const std::string raw = path + ".f32";
  std::vector<std::vector<double>> out(static_cast<size_t>(channels));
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

// The offsets of the MPEG-1 Layer III frames of a stream that holds nothing
// else, from their headers' lengths.
std::vector<size_t> FrameStarts(const std::vector<std::uint8_t>& s) {
  static const int kRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kSampleRates[] = {44100, 48000, 32000, 0};
  std::vector<size_t> starts;
  for (size_t at = 0; at + 4 <= s.size();) {
    if (s[at] != 0xFF || (s[at + 1] & 0xFE) != 0xFA) break;
    const int kbps = kRates[s[at + 2] >> 4];
    const int rate = kSampleRates[(s[at + 2] >> 2) & 3];
    if (kbps == 0 || rate == 0) break;
    starts.push_back(at);
    at += static_cast<size_t>(144 * kbps * 1000 / rate + ((s[at + 2] >> 1) & 1));
  }
  return starts;
}

TEST(MpegLeadingFramesTest, FramesWithoutTheirMainDataKeepTheirPlaceAsInMpg123) {
  if (!HaveTools()) GTEST_SKIP() << "lame, mpg123 or sox missing";
  const std::string wav = ScratchPath("leading-in.wav");
  const std::string mp3 = ScratchPath("leading.mp3");
  // Loud noise bursts between quiet tones: lame's VBR frames then lean on the
  // reservoir, and a quiet frame's main data often begins frames back.
  ASSERT_EQ(RunQuietly("sox -n -r 44100 -c 2 -b 16 " + wav +
                       " synth 4 sine 440 sine 660 synth 4 whitenoise amod 3 gain -8"),
            0);
  ASSERT_EQ(RunQuietly("lame --quiet -V 4 -t " + wav + " " + mp3), 0);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(mp3);
  const std::vector<size_t> starts = FrameStarts(bytes);
  ASSERT_GT(starts.size(), 100u);

  std::printf("%6s %8s %8s %9s %9s %7s\n", "frame", "ours", "mpg123", "silent", "best lag",
              "SNR dB");
  int framesCut = 0;
  for (size_t first = 20; first + 20 < starts.size() && framesCut < 4; ++first) {
    const std::string part = ScratchPath("leading-" + std::to_string(first) + ".mp3");
    WriteWholeFile(part, std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(starts[first]),
                                                   bytes.end()));
    const auto theirs = DecodeWithMpg123(part, 2);
    // Only cuts whose first frame lost its main data show anything: mpg123
    // begins those with a silent frame.
    size_t silent = 0;
    while (silent < theirs[0].size() && theirs[0][silent] == 0.0 && theirs[1][silent] == 0.0) {
      ++silent;
    }
    if (silent < 1152) continue;
    ++framesCut;
    SCOPED_TRACE(first);
    const auto ours = DecodeWithUs(part);
    ASSERT_EQ(ours.size(), 2u);
    ASSERT_GT(theirs[0].size(), 22050u);
    EXPECT_EQ(ours[0].size(), theirs[0].size());
    // Over the first half second, wide enough to see the frames passed over.
    const std::vector<double> head(theirs[0].begin(), theirs[0].begin() + 22050);
    const int lag = BestLag(head, ours[0], 3 * 1152);
    EXPECT_EQ(lag, 0);
    const double snr = std::min(SnrDb(theirs[0], ours[0]), SnrDb(theirs[1], ours[1]));
    EXPECT_GT(snr, 90.0);
    std::printf("%6zu %8zu %8zu %9zu %9d %7.1f\n", first, ours[0].size(), theirs[0].size(), silent,
                lag, snr);
  }
  EXPECT_GT(framesCut, 0) << "no cut began with a frame whose main data was left behind";
}

}  // namespace
}  // namespace audio::test
