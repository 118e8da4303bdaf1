// An MPEG-1 system stream muxed by ffmpeg (MPEG-1 video and MP2 audio) read
// by the library: its audio is the MP2 elementary stream that went into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Audio.h"
#include "api/LibraryRegistry.h"
#include "formats/mpeg/MpegFileReader.h"
#include "mpeg/MpegFixtures.h"
#include "peers/MpegPeerFixtures.h"

namespace audio::test {
namespace {

struct Decoded {
  ResultCode result = kUnknownError;
  std::string description;
  u32 frames = 0;
  u32 channels = 0;
  u32 rate = 0;
  std::vector<std::vector<float>> samples;
};

// Opens `path` as the library does (detection by name and content) and
// records everything the reader delivers.
Decoded Decode(const std::string& path) {
  Decoded decoded;
  const FormatRegistry& registry = LibraryRegistry();
  FileReaderSource* reader = nullptr;
  decoded.result = registry.OpenSource(&reader, path.c_str(), kAutoFormat);
  if (Failed(decoded.result)) return decoded;
  decoded.description = reader->desc()->description;
  decoded.result = reader->Open();
  if (Succeeded(decoded.result)) {
    const StreamFormat format = reader->GetFormat();
    decoded.frames = format.frames;
    decoded.channels = format.channels;
    decoded.rate = format.rate;
    RecordingSink sink(static_cast<int>(decoded.channels));
    Connect(reader, &sink);
    decoded.result = sink.Run();
    Disconnect(&sink);
    decoded.samples = sink.samples;
  }
  reader->Release();
  return decoded;
}

TEST(MpegSystemStreamTest, AudioOfAnFfmpegSystemStreamIsItsMp2Stream) {
  const std::string wav = ScratchPath("system-in.wav");
  const std::string mp2 = ScratchPath("system-audio.mp2");
  const std::string mpg = ScratchPath("system-stream.mpg");
  ASSERT_EQ(
      RunCommand("sox -r 44100 -c 2 -n -b 16 " + wav + " synth 2 sine 200-4000 sine 3000 gain -6")
          .status,
      0);
  ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + wav + " -c:a mp2 -b:a 192k " + mp2).status, 0);
  // Video longer than the audio, so that every audio frame is muxed.
  ASSERT_EQ(
      RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25:duration=3 -i " +
                 mp2 + " -map 0:v -map 1:a -c:v mpeg1video -b:v 400k -c:a copy -f mpeg " + mpg)
          .status,
      0);
  const std::string streams =
      RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + mpg).output;
  ASSERT_NE(streams.find("mpeg1video"), std::string::npos) << streams;
  ASSERT_NE(streams.find("mp2"), std::string::npos) << streams;

  const Decoded elementary = Decode(mp2);
  const Decoded system = Decode(mpg);
  ASSERT_EQ(elementary.result, kOk);
  ASSERT_EQ(system.result, kOk);
  EXPECT_EQ(elementary.description, "MPEG Layer II Audio stream");
  EXPECT_EQ(system.description, "MPEG-1 System stream (audio + video)");
  EXPECT_EQ(system.rate, 44100u);
  EXPECT_EQ(system.channels, 2u);
  EXPECT_EQ(system.frames, elementary.frames);
  ASSERT_EQ(system.samples.size(), 2u);
  EXPECT_EQ(system.samples[0].size(), system.frames);
  EXPECT_TRUE(system.samples == elementary.samples) << "the decoded audio differs";

  // Under a name that says nothing the content still decides.
  const std::string renamed = ScratchPath("system-stream.dat");
  WriteWholeFile(renamed, ReadWholeFile(mpg));
  const Decoded anyName = Decode(renamed);
  ASSERT_EQ(anyName.result, kOk);
  EXPECT_TRUE(anyName.samples == elementary.samples);

  // And through the export, to the same WAV file as the elementary stream.
  const std::string fromSystem = ScratchPath("system-out.wav");
  const std::string fromElementary = ScratchPath("system-audio-out.wav");
  ASSERT_EQ(audioMP32PCM16(mpg.c_str(), fromSystem.c_str()), 0);
  ASSERT_EQ(audioMP32PCM16(mp2.c_str(), fromElementary.c_str()), 0);
  const WavContents a = ReadWav(fromSystem);
  const WavContents b = ReadWav(fromElementary);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.rate, 22050);
  EXPECT_EQ(a.channels, 1);
  EXPECT_EQ(a.length(), b.length());
  // The quantizer dithers, so the last bit may differ.
  EXPECT_GT(SnrDb(b.samples[0], a.samples[0]), 60.0);
}

}  // namespace
}  // namespace audio::test
