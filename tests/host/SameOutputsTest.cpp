// The Windows build converts as the Linux build does, byte for byte. The
// Linux run of this program makes the inputs, converts them and keeps inputs
// and outputs; the Windows run converts the same inputs through Audio.dll and
// compares its outputs with those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostFiles.h"
#include "HostLibrary.h"

namespace host {
namespace {

struct Job {
  const char* exportName;
  const char* input;
  const char* output;
};

// Each reader (WAV, AU, MPEG audio Layers II and III, system stream) through
// both conversions: to 16-bit PCM at 22050 Hz and to mu-law at 8000 Hz.
const Job kJobs[] = {
    {"audioWAV2PCM16", "tone.wav", "tone-pcm16.wav"},
    {"audioWAV2AU", "tone.wav", "tone-mulaw.au"},
    {"audioWAV2PCM16", "tone.au", "au-pcm16.wav"},
    {"audioWAV2AU", "tone.au", "au-mulaw.wav"},
    {"audioMP32PCM16", "layer3.mp3", "mp3-pcm16.wav"},
    {"audioWAV2AU", "layer3.mp3", "mp3-mulaw.au"},
    {"audioMP32PCM16", "layer2.mp2", "mp2-pcm16.wav"},
    {"audioWAV2AU", "layer2.mp2", "mp2-mulaw.au"},
    {"audioWAV2PCM16", "stream.mpg", "mpg-pcm16.wav"},
    {"audioWAV2AU", "stream.mpg", "mpg-mulaw.au"},
};

// Both runs convert in a folder of this name in their working directories:
// the paths handed to the library are the same, and so is everything in the
// outputs that comes from them (the title taken from the input's name).
constexpr const char* kFolder = "conversions";

#if defined(AUDIO_LINUX_OUTPUTS_DIR)
// The Linux run's folder, in the Linux build tree beside this one unless
// AUDIO_LINUX_OUTPUTS names another.
std::string LinuxFolder() {
  if (const char* other = std::getenv("AUDIO_LINUX_OUTPUTS")) return other;
  return AUDIO_LINUX_OUTPUTS_DIR;
}
#endif

int Convert(const Library& library, const Job& job, const std::string& folder) {
  const ConvertFn convert = library.Find<ConvertFn>(job.exportName);
  if (convert == nullptr) return -1;
  const std::string output = folder + "/" + job.output;
  std::remove(output.c_str());
  return convert((folder + "/" + job.input).c_str(), output.c_str());
}

#if !defined(AUDIO_LINUX_OUTPUTS_DIR)

Bytes Vector(const char* name) {
  bool ok = false;
  const Bytes bytes = ReadFile(std::string(AUDIO_HOST_VECTORS_DIR) + "/" + name, &ok);
  EXPECT_TRUE(ok) << name;
  return bytes;
}

TEST(SameOutputs, LinuxMakesTheInputsAndTheReferenceOutputs) {
  const std::string folder = kFolder;
  ASSERT_TRUE(MakeDirectory(folder));
  const Bytes layer2 = Vector("l2-fl14.bit");
  ASSERT_TRUE(WriteFile(folder + "/tone.wav", WavFile(2, 44100, 22050)));
  ASSERT_TRUE(WriteFile(folder + "/tone.au", AuFile(2, 48000, 12000)));
  ASSERT_TRUE(WriteFile(folder + "/layer3.mp3", Vector("l3-si_huff.bit")));
  ASSERT_TRUE(WriteFile(folder + "/layer2.mp2", Vector("l2-fl13.bit")));
  ASSERT_TRUE(WriteFile(folder + "/stream.mpg", SystemStream(layer2, 2000)));

  Library library;
  ASSERT_TRUE(library.loaded());
  for (const Job& job : kJobs) {
    EXPECT_EQ(Convert(library, job, folder), 0) << job.exportName << " " << job.input;
    const Bytes output = ReadFile(folder + "/" + job.output);
    // More than a header: samples came through.
    EXPECT_GT(output.size(), 1000u) << job.output;
  }
}

#else

TEST(SameOutputs, WindowsWritesTheBytesLinuxWrote) {
  const std::string reference = LinuxFolder();
  bool made = false;
  ReadFile(reference + "/" + kJobs[0].output, &made);
  ASSERT_TRUE(made) << "no outputs of the Linux build in " << reference
                    << "; the native tests make them (scripts/test.sh runs those first)";

  const std::string folder = kFolder;
  ASSERT_TRUE(MakeDirectory(folder));
  for (const char* input : {"tone.wav", "tone.au", "layer3.mp3", "layer2.mp2", "stream.mpg"}) {
    bool ok = false;
    const Bytes bytes = ReadFile(reference + "/" + input, &ok);
    ASSERT_TRUE(ok) << input;
    ASSERT_TRUE(WriteFile(folder + "/" + input, bytes)) << input;
  }

  Library library;
  ASSERT_TRUE(library.loaded());
  for (const Job& job : kJobs) {
    EXPECT_EQ(Convert(library, job, folder), 0) << job.exportName << " " << job.input;
    const Bytes ours = ReadFile(folder + "/" + job.output);
    const Bytes theirs = ReadFile(reference + "/" + job.output);
    ASSERT_FALSE(theirs.empty()) << job.output;
    EXPECT_EQ(ours.size(), theirs.size()) << job.output;
    const size_t common = std::min(ours.size(), theirs.size());
    const auto first = std::mismatch(
        ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(common), theirs.begin());
    EXPECT_EQ(first.first - ours.begin(), static_cast<std::ptrdiff_t>(common))
        << job.output << " differs from the Linux build's from this byte on";
  }
}

#endif

}  // namespace
}  // namespace host
