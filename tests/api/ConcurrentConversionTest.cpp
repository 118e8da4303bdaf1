// Conversions on several threads at once, each with its own second thread
// (a read-ahead worker or a split decoder), share the library's tables and
// switches; each must write what it writes alone.
//
// Under an older qemu's user-mode emulation of 32-bit wine many threads at
// once break wine itself (see ConcurrentDecodeTest); the test script says so
// with AUDIO_TEST_EMULATED=1, and there the conversions run one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/FormatRegistry.h"
#include "core/SampleFormat.h"
#include "platform/Thread.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::DataPath;
using test::ReadWholeFile;
using test::ScratchPath;
using test::UnderEmulation;
using test::WriteWholeFile;

struct Job {
  const char* input;  // under tests/data/vectors, or the WAV made below
  const char* subFormat;
  int channels;
  u32 rate;
  const char* extension;
};

constexpr const char* kWavInput = "made.wav";

// MPEG decoding split over two threads, with the resampler, the mono mix and
// dither after it; a WAV read ahead by a worker, to mu-law AU at 8000 Hz.
constexpr Job kJobs[] = {
    {"l3-he_44khz.bit", kPcm16Name, 1, 22050, "wav"},
    {"l3-compl.bit", kFloat32Name, 0, 0, "wav"},
    {"l2-fl12.bit", kPcm24Name, 0, 0, "wav"},
    {kWavInput, kMuLawName, 1, 8000, "au"},
};

// With two cores, whatever the machine has: each conversion has its second
// thread.
Bytes Convert(const Job& job, const std::string& input, const std::string& output) {
  ConversionRequest request;
  request.inPath = input.c_str();
  request.outPath = output.c_str();
  test::ChooseByName(&request, LibraryRegistry(), job.subFormat);
  request.channels = job.channels;
  request.rate = job.rate;
  request.threadBudget = 2;
  const ResultCode result = AudioConverter(LibraryRegistry()).Convert(request);
  EXPECT_EQ(result, kOk) << input << " to " << output;
  Bytes bytes = ReadWholeFile(output);
  std::remove(output.c_str());
  return bytes;
}

TEST(ConcurrentConversion, ConversionsAtOnceWriteWhatEachWritesAlone) {
  std::vector<std::string> inputs;
  for (const Job& job : kJobs) {
    if (job.input == kWavInput) {
      inputs.push_back(ScratchPath(std::string("concurrent-") + kWavInput));
    } else {
      inputs.push_back(ScratchPath(std::string("concurrent-") + job.input + ".mp3"));
      WriteWholeFile(inputs.back(), ReadWholeFile(DataPath(std::string("vectors/") + job.input)));
    }
  }
  // The WAV input is the first job's output.
  WriteWholeFile(inputs.back(), Convert(kJobs[0], inputs[0], ScratchPath("concurrent-made.wav")));

  std::vector<Bytes> alone;
  for (size_t j = 0; j < std::size(kJobs); ++j) {
    const Job& job = kJobs[j];
    alone.push_back(
        Convert(job, inputs[j], ScratchPath(std::string("concurrent-alone.") + job.extension)));
    ASSERT_GT(alone.back().size(), 10000u) << job.input;
  }

  // Every job twice, all at once.
  constexpr size_t kCopies = 2;
  const size_t count = kCopies * std::size(kJobs);
  std::vector<Bytes> together(count);
  const bool oneAtATime = UnderEmulation();
  {
    std::vector<platform::Thread> threads;
    for (size_t t = 0; t < count; ++t) {
      const size_t j = t % std::size(kJobs);
      const std::string output =
          ScratchPath("concurrent-" + std::to_string(t) + "." + kJobs[j].extension);
      threads.push_back(platform::StartThread([&together, &inputs, output, j, t] {
        together[t] = Convert(kJobs[j], inputs[j], output);
      }));
      ASSERT_TRUE(threads.back().joinable());
      if (oneAtATime) threads.back().Join();
    }
  }  // joins the threads
  for (size_t t = 0; t < count; ++t) {
    SCOPED_TRACE(kJobs[t % std::size(kJobs)].input);
    EXPECT_TRUE(together[t] == alone[t % std::size(kJobs)]) << "thread " << t;
  }
}

}  // namespace
}  // namespace audio
