// Every conversion refuses to write over its own input, whatever the output's
// spelling, and leaves the input byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "support/AuFileBuilder.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace {

namespace fs = std::filesystem;
using audio::test::Bytes;

// Mono 16-bit 44100 Hz, a ramp, so that any rewrite would change the bytes.
Bytes RampWav(std::uint32_t frames) {
  // The 0x3FFF mask keeps every sample between 0 and 16383 and wraps the ramp, for example i = 443
  // gives 16391 & 16383 = 7.
  std::vector<audio::i16> ramp;
  for (std::uint32_t i = 0; i < frames; ++i)
    ramp.push_back(static_cast<audio::i16>((i * 37) & 0x3FFF));
  return audio::test::Pcm16Wave(1, 44100, ramp);
}

// Big-endian 16-bit stereo 22050 Hz AU.
Bytes RampAu(std::uint32_t frames) {
  // Four bytes per frame, two channels of two bytes, so 2000 frames make 8000 data bytes.
  audio::test::AuFields fields;
  fields.dataSize = frames * 4;
  fields.rate = 22050;
  fields.channels = 2;
  Bytes b = audio::test::AuHeaderBytes(audio::test::kSndMagic, true, fields);
  // Each of the frames * 2 samples gets two bytes, i >> 3 then the low byte of i * 11, so
  // neighbouring samples differ.
  for (std::uint32_t i = 0; i < frames * 2; ++i) {
    b.push_back(static_cast<std::uint8_t>(i >> 3));
    b.push_back(static_cast<std::uint8_t>(i * 11));
  }
  return b;
}

struct Input {
  const char* name;
  std::function<Bytes()> bytes;
};

struct Spelling {
  const char* label;
  // Makes the output path that names the input at `input` (a path relative to
  // the test's working directory).
  std::function<std::string(const std::string& input)> make;
};

struct Export {
  const char* name;
  std::function<int(const char*, const char*)> call;
};

TEST(SameFile, EveryExportRefusesItsOwnInputUnderEverySpelling) {
  // A relative working directory lets the "./" and "samefile/../" spellings name the same file;
  // remove_all first clears links left by an earlier run.
  const fs::path dir = "samefile";
  fs::remove_all(dir);
  fs::create_directories(dir);

  const std::vector<Input> inputs = {
      {"in.wav", [] { return RampWav(3000); }},
      {"in.au", [] { return RampAu(2000); }},
      {"in.mp3",
       [] { return audio::test::ReadWholeFile(audio::test::DataPath("vectors/l3-hecommon.bit")); }},
  };
  const std::vector<Spelling> spellings = {
      {"the same path", [](const std::string& in) { return in; }},
      {"the absolute path", [](const std::string& in) { return fs::absolute(in).string(); }},
      {"through ./", [](const std::string& in) { return "./" + in; }},
      {"through a directory and back", [](const std::string& in) { return "samefile/../" + in; }},
      {"a hard link",
       [](const std::string& in) {
         // For example "samefile/in.wav" becomes "samefile/in.wav.hard.wav", keeping the
         // extension; the old link is removed first because create_hard_link fails on an existing
         // path.
         const std::string link = in + ".hard" + fs::path(in).extension().string();
         fs::remove(link);
         fs::create_hard_link(in, link);
         return link;
       }},
#ifndef _WIN32
      {"a symbolic link",
       [](const std::string& in) {
         const std::string link = in + ".sym" + fs::path(in).extension().string();
         fs::remove(link);
         // The target is absolute so the link resolves no matter which directory it sits in.
         fs::create_symlink(fs::absolute(in), link);
         return link;
       }},
#endif
  };
  // Every export gets every input, even one of another type, and each combination must return the
  // same code.
  const std::vector<Export> exports = {
      {"audioWAV2AU", [](const char* i, const char* o) { return audioWAV2AU(i, o); }},
      {"audioWAV2MP3 128", [](const char* i, const char* o) { return audioWAV2MP3(i, o, 128); }},
      {"audioWAV2MP3 64", [](const char* i, const char* o) { return audioWAV2MP3(i, o, 64); }},
      {"audioWAV2PCM16", [](const char* i, const char* o) { return audioWAV2PCM16(i, o); }},
      {"audioMP32PCM16", [](const char* i, const char* o) { return audioMP32PCM16(i, o); }},
  };

  for (const Input& input : inputs) {
    const std::string in = (dir / input.name).string();
    const Bytes original = input.bytes();
    ASSERT_FALSE(original.empty()) << input.name;
    audio::test::WriteWholeFile(in, original);
    for (const Spelling& spelling : spellings) {
      const std::string out = spelling.make(in);
      for (const Export& e : exports) {
        const std::string what = std::string(input.name) + ", " + spelling.label + ", " + e.name;
        // The export returns int, and the cast lets it be compared with the unsigned constant
        // whose high bit is set.
        EXPECT_EQ(static_cast<unsigned>(e.call(in.c_str(), out.c_str())), 0x80040204u) << what;
        // ASSERT stops at the first call that altered the input, since later combinations would
        // otherwise compare against a changed file.
        ASSERT_EQ(audio::test::ReadWholeFile(in), original) << what;
      }
    }
  }
  fs::remove_all(dir);
}

// The refusal is by identity: a different file that already exists is still
// overwritten, and a new one is created, as before.
TEST(SameFile, OtherOutputsAreStillWritten) {
  const std::string in = audio::test::ScratchPath("samefile-in.wav");
  audio::test::WriteWholeFile(in, RampWav(3000));
  const std::string existing = audio::test::ScratchPath("samefile-existing.wav");
  audio::test::WriteWholeFile(existing, RampWav(10));
  const std::string fresh = audio::test::ScratchPath("samefile-fresh.au");

  EXPECT_EQ(audioWAV2PCM16(in.c_str(), existing.c_str()), 0);
  EXPECT_NE(audio::test::ReadWholeFile(existing), RampWav(10));
  EXPECT_EQ(audioWAV2AU(in.c_str(), fresh.c_str()), 0);
  EXPECT_TRUE(audio::test::FileExists(fresh));
  // Writing to other outputs leaves the input unchanged too.
  EXPECT_EQ(audio::test::ReadWholeFile(in), RampWav(3000));
}

}  // namespace
