// The encoder libraries the packages carry, writing for real: LAME_ENC.DLL
// and tooLameF.dll beside the Windows program, libaudio_lame_enc.so.1 and
// libaudio_toolame.so.1 in the Linux build. The Linux run writes each job's
// file and keeps input and outputs; the Windows run writes the same jobs
// from the same input and compares: the same number of frames, and decoded
// samples within 30 dB of each other (two builds of an encoder may round
// differently, and one difference changes what follows).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EncoderLibsFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Both runs write in a folder of this name in their working directories.
constexpr const char* kFolder = "encoded";
constexpr const char* kInput = "input.wav";

// What every output holds, whoever wrote it: frames of the job's layer from
// the first byte to the last, the header the library writes, and the
// input's length once decoded.
void ExpectWellFormed(const EncoderJob& job, const std::string& path, const Decoded& decoded) {
  const FrameWalk walk = WalkFrames(ReadWholeFile(path));
  EXPECT_TRUE(walk.coversFile) << path;
  EXPECT_GT(walk.frames, 10) << path;
  EXPECT_EQ(walk.tag, job.tag) << path;
  for (int layer : walk.layers) {
    ASSERT_EQ(layer, job.layer) << path;
  }
  ASSERT_EQ(decoded.result, kOk) << path;
  const u32 rate = job.description == nullptr ? 22050 : kInputRate;
  // Resampled, the last output frame covers the input's last half frame.
  const size_t length = (static_cast<size_t>(kInputFrames) * rate + kInputRate - 1) / kInputRate;
  EXPECT_EQ(decoded.rate, rate) << path;
  EXPECT_EQ(decoded.channels, job.description == nullptr ? 1u : 2u) << path;
  if (job.layer == 3) {
    // The LAME tag's delay and padding give back the exact length.
    EXPECT_EQ(decoded.frames(), length) << path;
  } else {
    // Layer II keeps no such figures: whole frames, the last one padded.
    EXPECT_EQ(decoded.frames(), static_cast<size_t>(walk.frames) * 1152) << path;
    EXPECT_GE(decoded.frames(), length) << path;
    EXPECT_LT(decoded.frames(), length + 2 * 1152) << path;
  }
}

#if !defined(AUDIO_LINUX_ENCODED_DIR)

TEST(RealEncoders, LinuxWritesEveryWriterKindAndKeepsTheFiles) {
  const std::string folder = kFolder;
  ASSERT_TRUE(MakeFolder(folder));
  const std::string input = folder + "/" + kInput;
  WriteInputWav(input);
  const Decoded original = DecodeFile(input, folder + "/input-decoded.wav");
  ASSERT_EQ(original.frames(), kInputFrames);

  for (const EncoderJob& job : kEncoderJobs) {
    SCOPED_TRACE(job.name);
    const std::string output = folder + "/" + job.output;
    ASSERT_EQ(RunJob(job, input, output), kOk);
    const Decoded decoded = DecodeFile(output, folder + "/decoded.wav");
    ExpectWellFormed(job, output, decoded);
    if (job.description != nullptr && job.layer == 3) {
      // Sample for sample like the input: the stream is the input's, and
      // in place.
      EXPECT_GT(SnrDb(original.samples, decoded.samples), 10.0);
    }
  }
}

#else

std::string LinuxFolder() {
  if (const char* other = std::getenv("AUDIO_LINUX_ENCODED")) return other;
  return AUDIO_LINUX_ENCODED_DIR;
}

TEST(RealEncoders, WindowsWritesWhatLinuxWrote) {
  // Under an older qemu (Debian 12's 7.2) a thread that wine starts beside
  // the encoder dies at its first steps, and with it this process, on every
  // try; the comparison needs 32-bit code run natively or by qemu 10.
  if (UnderEmulation()) {
    GTEST_SKIP() << "older qemu: wine's threads die as they start";
  }
  const std::string reference = LinuxFolder();
  const std::vector<u8> input = ReadWholeFile(reference + "/" + kInput);
  ASSERT_FALSE(input.empty()) << "no input of the Linux build in " << reference
                              << "; the native tests make it (scripts/test.sh runs those first)";
  const std::string folder = kFolder;
  ASSERT_TRUE(MakeFolder(folder));
  WriteWholeFile(folder + "/" + kInput, input);

  std::printf("| job | Linux frames | Windows frames | decoded frames | bytes | SNR dB |\n");
  for (const EncoderJob& job : kEncoderJobs) {
    SCOPED_TRACE(job.name);
    const std::string ours = folder + "/" + job.output;
    const std::string theirs = reference + "/" + job.output;
    ASSERT_EQ(RunJob(job, folder + "/" + kInput, ours), kOk);
    const Decoded decoded = DecodeFile(ours, folder + "/decoded.wav");
    ExpectWellFormed(job, ours, decoded);

    const Decoded linux = DecodeFile(theirs, folder + "/linux-decoded.wav");
    ASSERT_EQ(linux.result, kOk) << theirs;
    const std::vector<u8> linuxFile = ReadWholeFile(theirs);
    const std::vector<u8> windowsFile = ReadWholeFile(ours);
    const int linuxFrames = WalkFrames(linuxFile).frames;
    const int windowsFrames = WalkFrames(windowsFile).frames;
    EXPECT_EQ(windowsFrames, linuxFrames);
    EXPECT_EQ(decoded.samples.size(), linux.samples.size());
    const double snr = SnrDb(linux.samples, decoded.samples);
    EXPECT_GE(snr, 30.0);
    std::string bytes = "sizes differ";
    if (linuxFile.size() == windowsFile.size()) {
      size_t differing = 0;
      for (size_t i = 0; i < linuxFile.size(); ++i) differing += linuxFile[i] != windowsFile[i];
      bytes = differing == 0 ? "identical" : std::to_string(differing) + " differ";
    }
    char figure[32] = "identical samples";
    if (snr < kIdenticalDb) std::snprintf(figure, sizeof figure, "%.1f", snr);
    std::printf("| %s | %d | %d | %zu | %s | %s |\n", job.name, linuxFrames, windowsFrames,
                decoded.frames(), bytes.c_str(), figure);
  }
}

#endif

}  // namespace
}  // namespace audio::test
