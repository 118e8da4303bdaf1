// Tags through the host interface: a writer's audioSetTag and audioConvert
// of a tagged input reach MP3 and MP2 outputs, as ffprobe, mutagen and our
// own reader read them; the fixed exports still write no ID3 tag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "support/CommandRunner.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

const char kCjkTitle[] = "\xE6\x9D\xB1\xE4\xBA\xAC Song";  // "東京 Song"

// Prints one "TAG:key=value" line for each of title, artist and track that the file has, and an
// empty string when it has none.
std::string ProbedTitle(const std::string& path) {
  return CommandOutput(
      "ffprobe -v error -show_entries format_tags=title,artist,track -of "
      "default=nw=1 " +
      path);
}

// Standard error is merged into the result, so a mutagen error shows up as the mismatched title.
std::string MutagenTitle(const std::string& path) {
  return CommandOutput(
      "/usr/bin/python3 -c \"import sys\nfrom mutagen.id3 import ID3\n"
      "print(ID3(sys.argv[1])['TIT2'])\" " +
      path + " 2>&1");
}

// The buffer starts zeroed, so a missing title gives an empty string, and a file that fails to
// open gives "(not opened)".
std::string OurTitle(const std::string& path) {
  AudioReader* reader = nullptr;
  if (audioOpenReader(path.c_str(), nullptr, &reader) != 0) return "(not opened)";
  char text[256] = {};
  audioGetTag(reader, "title", text, sizeof text);
  audioCloseReader(reader);
  return text;
}

// Looks for an ID3v2 header at the start or an ID3v1 "TAG" block 128 bytes from the end; files
// shorter than 128 bytes count as untagged.
bool HasId3(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() < 128) return false;
  return std::string(bytes.begin(), bytes.begin() + 3) == "ID3" ||
         std::string(bytes.end() - 128, bytes.end() - 125) == "TAG";
}

TEST(Mp3TagWriterPeerTest, AWritersTagsReachMp3AndMp2) {
  // Holds one second of interleaved stereo; a step of 0.0627 radians per sample at 44100 Hz is
  // about 440 Hz.
  std::vector<float> tone(2 * 44100);
  for (size_t i = 0; i < tone.size() / 2; ++i) {
    tone[2 * i] = tone[2 * i + 1] = 0.3f * std::sin(static_cast<float>(i) * 0.0627f);
  }
  // The tags must reach both outputs, MP3 and MP2, through the same writer calls.
  for (const std::string name : {"host-tagged.mp3", "host-tagged.mp2"}) {
    const std::string path = ScratchPath(name);
    AudioWriter* writer = nullptr;
    ASSERT_EQ(audioOpenWriter(path.c_str(), 44100, 2, nullptr, &writer), 0) << name;
    EXPECT_EQ(audioSetTag(writer, "title", kCjkTitle), 0);
    EXPECT_EQ(audioSetTag(writer, "artist", "Someone"), 0);
    EXPECT_EQ(audioSetTag(writer, "track", "9"), 0);
    EXPECT_EQ(audioWriteFloat(writer, tone.data(), 44100), 44100);
    ASSERT_EQ(audioCloseWriter(writer), 0) << name;
    EXPECT_EQ(ProbedTitle(path),
              std::string("TAG:title=") + kCjkTitle + "\nTAG:artist=Someone\nTAG:track=9\n")
        << name;
    EXPECT_EQ(MutagenTitle(path), std::string(kCjkTitle) + "\n") << name;
    EXPECT_EQ(OurTitle(path), kCjkTitle) << name;
  }
}

TEST(Mp3TagWriterPeerTest, AudioConvertCopiesTheTagsAndTheFixedExportsWriteNone) {
  const std::string wav = ScratchPath("host-tags-in.wav");
  const std::string mp3 = ScratchPath("host-tags-in.mp3");
  // sox makes half a second of 16-bit stereo sine, which ffmpeg then encodes with an ID3v2.3
  // title, artist and track.
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 0.5 sine 440").status, 0);
  ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + wav +
                       " -c:a libmp3lame -id3v2_version 3 -metadata title=Converted "
                       "-metadata artist=Someone -metadata track=9 " +
                       mp3)
                .status,
            0);
  const std::string converted = ScratchPath("host-converted.mp3");
  // Converting MP3 to MP3 must carry all three tags from the input to the output.
  ASSERT_EQ(audioConvert(mp3.c_str(), converted.c_str(), nullptr), 0);
  EXPECT_EQ(ProbedTitle(converted), "TAG:title=Converted\nTAG:artist=Someone\nTAG:track=9\n");

  // The fixed exports, from the tagged MP3 through a tagged WAV.
  const std::string taggedWav = ScratchPath("host-tags.wav");
  ASSERT_EQ(audioConvert(mp3.c_str(), taggedWav.c_str(), nullptr), 0);
  const std::string exported = ScratchPath("host-exported.mp3");
  // audioWAV2MP3 gets a tagged WAV but must still write no ID3 tag, and ffprobe must find no tags
  // at all.
  ASSERT_EQ(audioWAV2MP3(taggedWav.c_str(), exported.c_str(), 64), 0);
  EXPECT_FALSE(HasId3(exported));
  EXPECT_EQ(ProbedTitle(exported), "");
  // Their WAV keeps the INFO list it always had: no track.
  const std::string pcm16 = ScratchPath("host-exported.wav");
  // audioMP32PCM16 writes a WAV from the tagged MP3, keeping title and artist but not the track.
  ASSERT_EQ(audioMP32PCM16(mp3.c_str(), pcm16.c_str()), 0);
  EXPECT_EQ(ProbedTitle(pcm16), "TAG:title=Converted\nTAG:artist=Someone\n");
}

}  // namespace
}  // namespace audio::test
