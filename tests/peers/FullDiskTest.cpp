// Every writer reports a full disk as a failed write instead of success, with
// the real encoder libraries, on a small memory file system.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EncoderPeerFixtures.h"
#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/ResultCode.h"
#include "support/ScopedQuantizerMode.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

constexpr char kMountPoint[] = "full";
// Far less than any of the outputs below needs.
constexpr char kMountOptions[] = "size=64k";

class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; not tested here";
    // A mount namespace of our own keeps the mount out of everyone else's
    // view and takes it away with the process, even if the test dies.
    if (::unshare(CLONE_NEWNS) == 0) {
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    ::mkdir(kMountPoint, 0755);
    if (::mount("tmpfs", kMountPoint, "tmpfs", 0, kMountOptions) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); not tested";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(kMountPoint, MNT_DETACH);
    ::rmdir(kMountPoint);
  }

  bool mounted_ = false;
  // audioWAV2MP3 changes the mode for the whole process; the next test gets
  // back the one this test found.
  const ScopedQuantizerMode quantizer_{1};
};

// Twenty seconds of a 440 Hz tone, mono 44100 Hz 16-bit.
std::string ToneWav() {
  const std::string path = ScratchPath("full-disk-tone.wav");
  std::vector<i16> samples(20 * 44100);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<i16>(std::lround(16000.0 * std::sin(2 * kPi * 440.0 * i / 44100.0)));
  }
  WriteWav(path, 1, 44100, samples);
  return path;
}

struct FullDiskCase {
  const char* output;
  std::function<int(const char* in, const char* out)> convert;
};

TEST_F(FullDisk, EveryWriterReportsTheFailedWrite) {
  const std::string input = ToneWav();
  const FullDiskCase cases[] = {
      {"o.wav", [](const char* in, const char* out) { return audioWAV2PCM16(in, out); }},
      {"o.au", [](const char* in, const char* out) { return audioWAV2AU(in, out); }},
      {"o.mp3", [](const char* in, const char* out) { return audioWAV2MP3(in, out, 64); }},
      {"o.mp2",
       [](const char* in, const char* out) {
         AudioConverter converter(LibraryRegistry());
         return converter.Convert(in, out, "128 kbit/s", 0, 0, kAutoFormat, kAutoFormat);
       }},
  };
  for (const FullDiskCase& c : cases) {
    const std::string output = std::string(kMountPoint) + "/" + c.output;
    EXPECT_EQ(static_cast<unsigned>(c.convert(input.c_str(), output.c_str())), 0x80040206u)
        << c.output;
    // The partly written file stays for the caller to remove.
    EXPECT_FALSE(ReadWholeFile(output).empty()) << c.output;
    std::remove(output.c_str());
  }
}

// The same conversions succeed where there is room, so the failures above
// come from the full disk alone.
TEST_F(FullDisk, TheSameConversionsSucceedWithRoom) {
  const std::string input = ToneWav();
  EXPECT_EQ(audioWAV2PCM16(input.c_str(), ScratchPath("room.wav").c_str()), 0);
  EXPECT_EQ(audioWAV2AU(input.c_str(), ScratchPath("room.au").c_str()), 0);
  EXPECT_EQ(audioWAV2MP3(input.c_str(), ScratchPath("room.mp3").c_str(), 64), 0);
  AudioConverter converter(LibraryRegistry());
  EXPECT_EQ(converter.Convert(input.c_str(), ScratchPath("room.mp2").c_str(), "128 kbit/s", 0, 0,
                              kAutoFormat, kAutoFormat),
            0);
}

}  // namespace
}  // namespace audio::test
