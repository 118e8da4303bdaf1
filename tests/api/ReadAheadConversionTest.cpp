// A conversion writes the same bytes whether the reader runs on a worker
// thread ahead of the rest of the chain or everything runs on the caller's
// thread, run after run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/SampleFormat.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace {

using audio::test::DataPath;
using audio::test::ReadWholeFile;
using audio::test::ScratchPath;
using audio::test::WriteWholeFile;

using Export = int (*)(const char*, const char*);

// What an export asks the planner for: mono at its rate in its sub-format.
struct ExportRequest {
  Export convert;
  const char* subFormat;
  audio::u32 rate;
};

// Through the export, with every core; or through the planner with the
// export's request and one core, so that nothing runs on a worker.
std::vector<std::uint8_t> Convert(const ExportRequest& how, const std::string& in,
                                  const std::string& out, bool allCores) {
  int result;
  if (allCores) {
    result = how.convert(in.c_str(), out.c_str());
  } else {
    audio::ConversionRequest request;
    request.inPath = in.c_str();
    request.outPath = out.c_str();
    audio::test::ChooseByName(&request, audio::LibraryRegistry(), how.subFormat);
    request.channels = 1;
    request.rate = how.rate;
    request.threadBudget = 1;
    result = audio::AudioConverter(audio::LibraryRegistry()).Convert(request);
  }
  EXPECT_EQ(result, 0) << in << " to " << out;
  return ReadWholeFile(out);
}

TEST(ReadAheadConversion, OutputBytesDoNotDependOnTheWorkerThread) {
  // A Layer III stream decoded, mixed to mono and resampled, then its output
  // read again as WAV and taken to mu-law at 8000 Hz.
  const std::string mp3 = ScratchPath("read-ahead-in.mp3");
  WriteWholeFile(mp3, ReadWholeFile(DataPath("vectors/l3-he_44khz.bit")));
  const struct {
    ExportRequest convert;
    std::string in;
    std::string out;
  } steps[] = {
      {{&audioMP32PCM16, audio::kPcm16Name, 22050}, mp3, "read-ahead-pcm16.wav"},
      {{&audioWAV2AU, audio::kMuLawName, 8000},
       ScratchPath("read-ahead-pcm16-ref.wav"),
       "read-ahead.au"},
  };
  std::vector<std::uint8_t> previous;
  for (const auto& step : steps) {
    const std::string& in = step.in;
    // Each step after the first reads what the one before it wrote.
    if (!previous.empty()) WriteWholeFile(in, previous);
    const std::vector<std::uint8_t> reference =
        Convert(step.convert, in, ScratchPath("off-" + step.out), false);
    ASSERT_GT(reference.size(), 1000u) << step.out;
    for (int run = 0; run < 3; ++run) {
      EXPECT_EQ(Convert(step.convert, in, ScratchPath("on-" + step.out), true), reference)
          << step.out << " run " << run;
    }
    previous = reference;
  }
}

}  // namespace
