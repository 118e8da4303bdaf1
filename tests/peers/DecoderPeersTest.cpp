// Our decoding of MP3 files that lame makes, against ffmpeg's decoding of the
// same files (lame's own decoding at 24 kHz): every sample rate of MPEG-1,
// MPEG-2 and MPEG-2.5, constant and variable bit rate, joint stereo, plain
// stereo and mono.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/MpegAudioDecoder.h"
#include "formats/mpeg/FileBitStream.h"
#include "formats/mpeg/SystemStreamDemux.h"
#include "platform/File.h"
#include "support/CommandRunner.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio::test {
namespace {

bool HaveTools() {
  return RunQuietly("lame --version") == 0 && RunQuietly("ffmpeg -version") == 0;
}

// A 16-bit WAV file with tones spread over the band, a sweep and some noise,
// different in the two channels.
void WriteTestSignal(const std::string& path, int rate, int channels, double seconds) {
  const std::size_t frames = static_cast<std::size_t>(rate * seconds);
  std::vector<i16> samples;
  std::uint32_t noise = 12345;
  const double pi = 3.14159265358979323846;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double sweep = std::sin(pi * (0.45 * rate / seconds) * t * t);
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
      const double tones = 0.20 * std::sin(2 * pi * (0.011 + 0.004 * c) * rate * t) +
                           0.10 * std::sin(2 * pi * 0.093 * rate * t + c) +
                           0.05 * std::sin(2 * pi * 0.27 * rate * t);
      const double x = tones + 0.12 * sweep * (c == 0 ? 1.0 : -0.7) + n;
      samples.push_back(static_cast<i16>(std::lround(x * 32767.0)));
    }
  }
  WriteWholeFile(path, Pcm16Wave(static_cast<u32>(channels), static_cast<u32>(rate), samples));
}

struct Planar {
  std::vector<std::vector<double>> channels;
  int rate = 0;
};

Planar DecodeWithUs(const std::string& path, bool systemStream = false) {
  Planar out;
  platform::ScopedFile file(platform::OpenFileForReading(path.c_str()));
  if (!file.IsOpen()) return out;
  const auto size = static_cast<u32>(platform::FileSize(file.Get()));
  FileBitStream elementary(file.Get(), 0, size);
  SystemStreamDemux demux(file.Get(), size);
  MpegAudioDecoder decoder(systemStream ? static_cast<BitStreamInput*>(&demux) : &elementary);
  std::vector<float> a(MpegAudioDecoder::kMaxFrameSamples), b(MpegAudioDecoder::kMaxFrameSamples);
  float* buffers[2] = {a.data(), b.data()};
  out.channels.resize(2);
  for (int n; (n = decoder.DecodeFrame(buffers, true, 2)) > 0;) {
    out.channels[0].insert(out.channels[0].end(), a.begin(), a.begin() + n);
    out.channels[1].insert(out.channels[1].end(), b.begin(), b.begin() + n);
  }
  out.channels.resize(static_cast<std::size_t>(std::max(decoder.maxChannels(), 1)));
  out.rate = decoder.sampleRate();
  return out;
}

// ffmpeg's float decoding, without the trimming of encoder delay and padding
// that the LAME tag asks for, so that only the Info frame separates the two.
Planar DecodeWithFfmpeg(const std::string& path, int channels) {
  const std::string raw = ScratchPath("peer-ffmpeg.f32");
  Planar out;
  if (RunQuietly("ffmpeg -v error -flags2 skip_manual -i " + path + " -f f32le -c:a pcm_f32le -y " +
                 raw) != 0) {
    return out;
  }
  const std::vector<std::uint8_t> bytes = ReadWholeFile(raw);
  out.channels.resize(static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float x;
    std::memcpy(&x, &bytes[i], 4);
    out.channels[(i / 4) % static_cast<std::size_t>(channels)].push_back(x);
  }
  return out;
}

// lame's own decoder, as 16-bit samples: the peer at 24 kHz, where ffmpeg
// (5.1) takes other scale-factor bands than the standard and lame do; it
// decodes the 24 kHz conformance stream M2L3_compl24 at a PSNR of 56 dB
// against the reference, where this decoder reaches 117 dB.
Planar DecodeWithLame(const std::string& path, int channels) {
  const std::string raw = ScratchPath("peer-lame.raw");
  Planar out;
  if (RunQuietly("lame --quiet --decode -t " + path + " " + raw) != 0) return out;
  const std::vector<std::uint8_t> bytes = ReadWholeFile(raw);
  out.channels.resize(static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
    const auto x = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
    out.channels[(i / 2) % static_cast<std::size_t>(channels)].push_back(x / 32768.0);
  }
  return out;
}

// What lame's decoder would write for our samples.
std::vector<double> As16Bit(const std::vector<double>& x) {
  std::vector<double> out;
  for (double v : x)
    out.push_back(std::clamp(std::floor(v * 32768.0 + 0.5), -32768.0, 32767.0) / 32768.0);
  return out;
}

// Our samples lag the peer's by the frames ffmpeg does not output (the Info
// frame). The lag is found as the shift with the least difference over a
// stretch in the middle of the signal.
std::size_t FindLag(const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::size_t best = 0;
  double bestError = -1.0;
  const std::size_t from = 4096;
  const std::size_t length = 4096;
  for (std::size_t lag = 0; lag <= 4 * 1152; ++lag) {
    if (from + lag + length > ours.size() || from + length > theirs.size()) break;
    double error = 0.0;
    for (std::size_t i = from; i < from + length; ++i) {
      const double d = ours[i + lag] - theirs[i];
      error += d * d;
    }
    if (bestError < 0.0 || error < bestError) {
      bestError = error;
      best = lag;
    }
  }
  return best;
}

struct Case {
  int rate;
  int inputChannels;
  const char* options;
  int channels;  // in the MP3
};

constexpr Case kCases[] = {
    {48000, 2, "-m j -b 192", 2}, {44100, 2, "-m j -b 128", 2}, {32000, 2, "-m s -b 96", 2},
    {44100, 2, "-m j -V 2", 2},   {48000, 1, "-m m -V 4", 1},   {32000, 2, "-m f -V 0", 2},
    {24000, 2, "-m j -b 64", 2},  {22050, 1, "-m m -b 48", 1},  {16000, 2, "-m j -V 3", 2},
    {22050, 2, "-m s -V 5", 2},   {24000, 1, "-m m -V 6", 1},   {16000, 1, "-m m -b 32", 1},
    {12000, 2, "-m j -b 32", 2},  {11025, 1, "-m m -b 24", 1},  {8000, 2, "-m j -V 4", 2},
    {8000, 1, "-m m -b 16", 1},   {11025, 2, "-m j -V 7", 2},   {12000, 1, "-m m -V 2", 1},
};

TEST(DecoderPeers, LameFilesDecodeAsFfmpegDecodesThem) {
  if (!HaveTools()) GTEST_SKIP() << "lame or ffmpeg missing";
  for (const Case& c : kCases) {
    const std::string label = std::to_string(c.rate) + " Hz " + c.options;
    SCOPED_TRACE(label);
    const std::string wav = ScratchPath("peer-input.wav");
    const std::string mp3 = ScratchPath("peer.mp3");
    WriteTestSignal(wav, c.rate, c.inputChannels, 1.5);
    ASSERT_EQ(RunQuietly("lame --quiet --noreplaygain --resample " +
                         std::to_string(c.rate / 1000.0) + " " + c.options + " " + wav + " " + mp3),
              0);
    Planar ours = DecodeWithUs(mp3);
    const bool lamePeer = c.rate == 24000;
    const Planar theirs =
        lamePeer ? DecodeWithLame(mp3, c.channels) : DecodeWithFfmpeg(mp3, c.channels);
    if (lamePeer) {
      for (auto& channel : ours.channels) channel = As16Bit(channel);
    }
    ASSERT_EQ(ours.rate, c.rate);
    ASSERT_EQ(static_cast<int>(ours.channels.size()), c.channels);
    ASSERT_GT(theirs.channels[0].size(), static_cast<std::size_t>(c.rate));

    const std::size_t lag = FindLag(ours.channels[0], theirs.channels[0]);
    for (int ch = 0; ch < c.channels; ++ch) {
      const std::vector<double>& mine = ours.channels[static_cast<std::size_t>(ch)];
      std::vector<double> aligned(mine.begin() + static_cast<std::ptrdiff_t>(lag), mine.end());
      const std::vector<double>& peer = theirs.channels[static_cast<std::size_t>(ch)];
      // Every sample that ffmpeg gives has its counterpart in ours.
      EXPECT_GE(aligned.size(), peer.size());
      const double snr = SnrDb(peer, aligned);
      std::printf("%-22s channel %d against %s: lag %zu, %zu samples, SNR %.1f dB\n", label.c_str(),
                  ch, lamePeer ? "lame" : "ffmpeg", lag, std::min(peer.size(), aligned.size()),
                  snr);
      if (lamePeer) {
        // 16-bit output: the two roundings may differ by one step, which
        // alone bounds the SNR of this signal near 84 dB.
        double maxDiff = 0.0;
        for (std::size_t i = 0; i < std::min(peer.size(), aligned.size()); ++i) {
          maxDiff = std::max(maxDiff, std::fabs(peer[i] - aligned[i]) * 32768.0);
        }
        EXPECT_LE(maxDiff, 1.0) << "channel " << ch;
      } else {
        EXPECT_GE(snr, 90.0) << "channel " << ch;
      }
    }
  }
}

TEST(DecoderPeers, SystemStreamFromFfmpegDecodesAsItsAudioStream) {
  if (!HaveTools()) GTEST_SKIP() << "lame or ffmpeg missing";
  // An MPEG-1 system stream with a video stream and a Layer II audio stream,
  // multiplexed by ffmpeg from an elementary stream that ffmpeg encoded.
  const std::string wav = ScratchPath("peer-system.wav");
  const std::string mp2 = ScratchPath("peer-system.mp2");
  const std::string mpg = ScratchPath("peer-system.mpg");
  WriteTestSignal(wav, 44100, 2, 2.0);
  ASSERT_EQ(RunQuietly("ffmpeg -v error -y -i " + wav + " -c:a mp2 -b:a 192k " + mp2), 0);
  ASSERT_EQ(RunQuietly("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -i " + mp2 +
                       " -map 0:v -map 1:a -c:v mpeg1video -c:a copy -shortest -f mpeg " + mpg),
            0);
  const Planar elementary = DecodeWithUs(mp2);
  const Planar demuxed = DecodeWithUs(mpg, true);
  ASSERT_EQ(demuxed.rate, 44100);
  ASSERT_EQ(demuxed.channels.size(), 2u);
  ASSERT_EQ(elementary.channels.size(), 2u);
  // The multiplex may end a little before the audio does.
  const std::size_t n = demuxed.channels[0].size();
  EXPECT_GE(n, elementary.channels[0].size() * 9 / 10);
  ASSERT_LE(n, elementary.channels[0].size());
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(std::equal(demuxed.channels[c].begin(), demuxed.channels[c].end(),
                           elementary.channels[c].begin()))
        << "channel " << c;
  }
}

}  // namespace
}  // namespace audio::test
