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
#include "core/DitherKernels.h"
#include "core/FormatRegistry.h"
#include "core/KernelSet.h"
#include "decoder/DecoderKernels.h"
#include "morphs/KernelDot.h"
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

std::vector<std::uint8_t> Convert(const std::string& input, const Job& job, KernelSet set,
                                  const std::string& tag) {
  const ScopedKernelSet kernels(set);
  const std::string output = ScratchPath(std::string("kernels-") + job.name + "-" + tag + ".wav");
  AudioConverter converter(LibraryRegistry());
  const ResultCode result = converter.Convert(input.c_str(), output.c_str(), job.subFormat,
                                              job.channels, job.rate, kAutoFormat, kAutoFormat);
  EXPECT_EQ(result, kOk) << input << " " << job.name << " " << KernelSetName(set);
  std::vector<std::uint8_t> bytes = ReadWholeFile(output);
  std::remove(output.c_str());
  return bytes;
}

TEST(KernelTables, ConversionsWriteTheSameBytesOnEveryTable) {
  SCOPED_TRACE(std::string("widest set here: ") + KernelSetName(BestKernelSet()));
  for (const char* vector : kVectors) {
    const std::string input = ScratchPath(std::string("kernels-") + vector + ".mp3");
    WriteWholeFile(input, ReadWholeFile(DataPath(std::string("vectors/") + vector + ".bit")));
    for (const Job& job : kJobs) {
      const std::vector<std::uint8_t> baseline = Convert(input, job, KernelSet::kBaseline, "base");
      const std::vector<std::uint8_t> best = Convert(input, job, BestKernelSet(), "best");
      // A header and more than a few frames of samples.
      ASSERT_GT(baseline.size(), 20000u) << vector << " " << job.name;
      ASSERT_TRUE(baseline == best) << vector << " " << job.name;
    }
    std::remove(input.c_str());
  }
}

// The one guard switches every consumer's table and puts the previous set
// back; each consumer's baseline table is filled.
TEST(KernelTables, ScopedKernelSetSwitchesEveryConsumerAndRestores) {
  const auto expectTables = [](KernelSet set) {
    EXPECT_EQ(ActiveKernelSet(), set);
    EXPECT_EQ(&ActiveDitherKernels(), &DitherKernels(set));
    EXPECT_EQ(&ActiveDecoderKernels(), &DecoderKernels(set));
    EXPECT_EQ(&ActiveResamplerKernels(), &ResamplerKernels(set));
  };
  const KernelSet before = ActiveKernelSet();
  {
    const ScopedKernelSet baseline(KernelSet::kBaseline);
    expectTables(KernelSet::kBaseline);
    {
      const ScopedKernelSet best(BestKernelSet());
      expectTables(BestKernelSet());
    }
    expectTables(KernelSet::kBaseline);
  }
  expectTables(before);
  // Where a wider set runs, each consumer's table of it holds its wider forms.
  if (BestKernelSet() != KernelSet::kBaseline) {
    EXPECT_NE(DecoderKernels(KernelSet::kBaseline).sumWindowTaps,
              DecoderKernels(BestKernelSet()).sumWindowTaps);
    EXPECT_NE(ResamplerKernels(KernelSet::kBaseline).kernelDot,
              ResamplerKernels(BestKernelSet()).kernelDot);
    EXPECT_NE(DitherKernels(KernelSet::kBaseline).dither, DitherKernels(BestKernelSet()).dither);
  }
  EXPECT_STREQ(KernelSetName(KernelSet::kBaseline), "baseline");
  const DecoderKernelTable& decoder = DecoderKernels(KernelSet::kBaseline);
  const ResamplerKernelTable& resampler = ResamplerKernels(KernelSet::kBaseline);
  for (const void* entry :
       {reinterpret_cast<const void*>(resampler.kernelDot),
        reinterpret_cast<const void*>(resampler.kernelDot2),
        reinterpret_cast<const void*>(decoder.sumWindowTaps),
        reinterpret_cast<const void*>(decoder.subbandDct),
        reinterpret_cast<const void*>(decoder.longSubband),
        reinterpret_cast<const void*>(DitherKernels(KernelSet::kBaseline).dither)}) {
    EXPECT_NE(entry, nullptr);
  }
}

}  // namespace
}  // namespace audio
