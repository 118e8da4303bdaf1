// WAV and AU files written by the library, read back by ffprobe, ffmpeg and
// sox: format, channels, rate, length and samples against the sine.
#include <gtest/gtest.h>

#include <memory>

#include "WavPeerFixtures.h"
#include "core/FileWriterSink.h"
#include "formats/au/AuFormat.h"
#include "formats/wav/WavFormat.h"
#include "support/WriterSettingsFor.h"

namespace audio::test::wavpeer {
namespace {

// 22050 frames at 44100 Hz are 0.5 s of the two-channel sine; CheckWithPeers compares the peers'
// view with these three values.
constexpr int kRate = 44100;
constexpr u32 kFrames = 22050;
constexpr int kChannels = 2;

// Writes the sine with the writer of `desc`, behind a source that carries
// `tags` (index, text).
ResultCode WriteSine(const FileFormatDesc& desc, const std::string& path, const char* subFormat,
                     const std::vector<std::pair<int, const char*>>& tags = {}) {
  // SinePlanar gives channel 0 the 1000 Hz sine and channel 1 the 500 Hz one, stored as float
  // before the writer codes them.
  ArraySource source(SinePlanar(kChannels, kFrames, kRate), kRate);
  for (const auto& tag : tags) source.SetTag(tag.first, tag.second, -1);
  const platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  // The writer is declared after the source, so it is destroyed first when the function returns,
  // while the source it is connected to still exists.
  std::unique_ptr<Sink> writer(
      desc.openWriter(file, path.c_str(), test::SettingsFor(&desc, subFormat), &desc));
  // Connect must come before Run, whose result is the result of the whole write.
  Connect(&source, writer.get());
  return writer->Run();
}

// Each row gives one sub format name and the ffmpeg codec it must yield per container:
// little-endian in WAV, big-endian in AU, and 8-bit unsigned in WAV but signed in AU.
struct WriteCase {
  const char* subFormat;
  const char* wavCodec;
  const char* auCodec;
  double minSnr;  // dB; the measured value is in the comment
};

const WriteCase kCases[] = {
    {"PCM 8-bit", "pcm_u8", "pcm_s8", 33},            // measured 38.0 dB
    {"PCM 16-bit", "pcm_s16le", "pcm_s16be", 80},     // measured 86.2 dB
    {"PCM 24-bit", "pcm_s24le", "pcm_s24be", 125},    // measured 134.3 dB
    {"PCM 32-bit", "pcm_s32le", "pcm_s32be", 145},    // measured 153.8 dB
    {"Float 32-bit", "pcm_f32le", "pcm_f32be", 145},  // measured 153.8 dB
    {"Float 64-bit", "pcm_f64le", "pcm_f64be", 145},  // measured 153.8 dB
    {"mu-Law", "pcm_mulaw", "pcm_mulaw", 33},         // measured 36.7 dB
    {"A-Law", "pcm_alaw", "pcm_alaw", 35},            // measured 38.9 dB
};

void CheckWithPeers(const std::string& path, const char* codec, double minSnr, const char* what) {
  const std::map<std::string, std::string> facts = Probe(path);
  // A missing fact compares as the empty string rather than throwing from at(); an ASSERT failure
  // in this function returns only from it, so the calling loop goes on with the next case.
  EXPECT_EQ(facts.count("codec_name") ? facts.at("codec_name") : "", codec);
  EXPECT_EQ(facts.count("channels") ? facts.at("channels") : "", std::to_string(kChannels));
  EXPECT_EQ(facts.count("sample_rate") ? facts.at("sample_rate") : "", std::to_string(kRate));
  // sox reads the length from the header.
  EXPECT_EQ(CommandOutput("sox --i -s '" + path + "'"), std::to_string(kFrames) + "\n");
  const std::vector<std::vector<double>> decoded = DecodeWithFfmpeg(path, kChannels);
  ASSERT_EQ(decoded[0].size(), kFrames);
  // SineSnr takes the worse of the two channels, each against its own frequency.
  const double snr = SineSnr(decoded, kRate);
  std::printf("  %-28s SNR %.1f dB\n", what, snr);
  EXPECT_GE(snr, minSnr);
}

TEST(WavPeerWrite, EveryWavSubFormatIsReadByFfmpegAndSox) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.subFormat);
    const std::string path = ScratchPath("ours.wav");
    ASSERT_EQ(WriteSine(WavFormatDesc(), path, c.subFormat), kOk);
    CheckWithPeers(path, c.wavCodec, c.minSnr, (std::string("WAV ") + c.subFormat).c_str());
  }
}

// Every AU write carries a comment, so the data follows an annotation and ffmpeg and sox must
// honour the header's data offset to find 22050 frames of the sine.
TEST(WavPeerWrite, EveryAuSubFormatIsReadByFfmpegAndSox) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.subFormat);
    const std::string path = ScratchPath("ours.au");
    ASSERT_EQ(WriteSine(AuFormatDesc(), path, c.subFormat, {{kTagComment, "Made by a test"}}), kOk);
    CheckWithPeers(path, c.auCodec, c.minSnr, (std::string("AU ") + c.subFormat).c_str());
  }
}

TEST(WavPeerWrite, SoxReadsTheAuAnnotation) {
  const std::string path = ScratchPath("annotated.au");
  ASSERT_EQ(WriteSine(AuFormatDesc(), path, "mu-Law", {{kTagComment, "Made by a test"}}), kOk);
  // sox --i -a prints the file's annotations; the text only has to appear among them.
  EXPECT_NE(CommandOutput("sox --i -a '" + path + "'").find("Made by a test"), std::string::npos);
}

TEST(WavPeerWrite, FfmpegReadsOurInfoEntriesAndMarkers) {
  const std::string path = ScratchPath("ours-info.wav");
  // The cue list, unity note and track gain are not checked through ffprobe keys; they are covered
  // only by the samples still decoding as 22050 frames of the sine.
  ASSERT_EQ(WriteSine(WavFormatDesc(), path, "PCM 16-bit",
                      {{kTagTitle, "Our Title"},
                       {kTagArtist, "Our Artist"},
                       {kTagAlbum, "Our Album"},
                       {kTagCueList, "100=\"one\",2000=\"two\""},
                       {kTagMidiUnityNote, "60"},
                       {kTagTrackGain, "-3.000000 dB"}}),
            kOk);
  const std::map<std::string, std::string> facts = Probe(path);
  EXPECT_EQ(facts.count("TAG:title") ? facts.at("TAG:title") : "", "Our Title");
  EXPECT_EQ(facts.count("TAG:artist") ? facts.at("TAG:artist") : "", "Our Artist");
  EXPECT_EQ(facts.count("TAG:album") ? facts.at("TAG:album") : "", "Our Album");
  EXPECT_EQ(facts.count("TAG:encoder") ? facts.at("TAG:encoder") : "", "Kovra v3.4");
  // The metadata chunks around the data leave the samples intact.
  const std::vector<std::vector<double>> decoded = DecodeWithFfmpeg(path, kChannels);
  ASSERT_EQ(decoded[0].size(), kFrames);
  EXPECT_GE(SineSnr(decoded, kRate), 80);
}

}  // namespace
}  // namespace audio::test::wavpeer
