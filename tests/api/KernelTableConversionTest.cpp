// Whole conversions on the baseline kernels (SSE2, the forms the 32-bit DLL
// runs) and on the widest ones this processor offers write the same bytes:
// MPEG audio to mono 22.05 kHz 16-bit PCM (resampler, mono mix, dither), to
// 16-bit PCM with its rate and channels kept (synthesis of both channels,
// stereo dither) and to 32-bit float (the decoder's own values).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/FormatRegistry.h"
#include "core/Kernels.h"
#include "support/TestSupport.h"

namespace audio {
namespace {

using test::DataPath;
using test::ReadWholeFile;
using test::ScratchPath;
using test::WriteWholeFile;

struct Job {
  const char* name;
  const char* subFormat;
  int channels;
  u32 rate;
};

constexpr Job kJobs[] = {
    {"mono22k", "PCM 16-bit", 1, 22050},
    {"kept", "PCM 16-bit", 0, 0},
    {"float", "Float 32-bit", 0, 0},
};

// Long, short and mixed blocks, MPEG-1 and MPEG-2, mid/side and intensity.
constexpr const char* kVectors[] = {"l3-compl", "l3-he_44khz", "l3-si_block", "M2L3_intensity",
                                    "l3-he_mode"};

std::vector<std::uint8_t> Convert(const std::string& input, const Job& job,
                                  const KernelTable& table, const std::string& tag) {
  const ScopedKernels kernels(table);
  const std::string output = ScratchPath(std::string("kernels-") + job.name + "-" + tag + ".wav");
  AudioConverter converter(LibraryRegistry());
  const ResultCode result = converter.Convert(input.c_str(), output.c_str(), job.subFormat,
                                              job.channels, job.rate, kAutoFormat, kAutoFormat);
  EXPECT_EQ(result, kOk) << input << " " << job.name << " " << table.name;
  std::vector<std::uint8_t> bytes = ReadWholeFile(output);
  std::remove(output.c_str());
  return bytes;
}

TEST(KernelTables, ConversionsWriteTheSameBytesOnEveryTable) {
  SCOPED_TRACE(std::string("widest table here: ") + BestKernels().name);
  for (const char* vector : kVectors) {
    const std::string input = ScratchPath(std::string("kernels-") + vector + ".mp3");
    WriteWholeFile(input, ReadWholeFile(DataPath(std::string("vectors/") + vector + ".bit")));
    for (const Job& job : kJobs) {
      const std::vector<std::uint8_t> baseline = Convert(input, job, BaselineKernels(), "base");
      const std::vector<std::uint8_t> best = Convert(input, job, BestKernels(), "best");
      // A header and more than a few frames of samples.
      ASSERT_GT(baseline.size(), 20000u) << vector << " " << job.name;
      ASSERT_TRUE(baseline == best) << vector << " " << job.name;
    }
    std::remove(input.c_str());
  }
}

// The guard switches every kernel and puts the previous table back.
TEST(KernelTables, ScopedKernelsSwitchesAndRestores) {
  const KernelTable* before = &ActiveKernels();
  {
    const ScopedKernels baseline(BaselineKernels());
    EXPECT_EQ(&ActiveKernels(), &BaselineKernels());
    {
      const ScopedKernels best(BestKernels());
      EXPECT_EQ(&ActiveKernels(), &BestKernels());
    }
    EXPECT_EQ(&ActiveKernels(), &BaselineKernels());
  }
  EXPECT_EQ(&ActiveKernels(), before);
  const KernelTable& baseline = BaselineKernels();
  EXPECT_STREQ(baseline.name, "baseline");
  for (const void* entry : {reinterpret_cast<const void*>(baseline.kernelDot),
                            reinterpret_cast<const void*>(baseline.sumWindowTaps),
                            reinterpret_cast<const void*>(baseline.subbandDct),
                            reinterpret_cast<const void*>(baseline.longSubband),
                            reinterpret_cast<const void*>(baseline.dither)}) {
    EXPECT_NE(entry, nullptr);
  }
}

}  // namespace
}  // namespace audio
