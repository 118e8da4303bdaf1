// The planner decides the threads once, from what a conversion is and the
// cores it is given, and the chain that runs is the one it describes; a
// tool's hooks see the input parsed before the output is created.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/ConversionPlanner.h"
#include "api/LibraryRegistry.h"
#include "api/ThreadPlan.h"
#include "core/FileReaderSource.h"
#include "core/Morph.h"
#include "core/SampleFormat.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio {
namespace {

using test::DataPath;
using test::ReadWholeFile;
using test::ScratchPath;
using test::WriteWholeFile;

TEST(PlanThreads, FollowsTheCoresAndWhatTheStagesAskFor) {
  const struct {
    int cores;
    bool readerDecodesOnWorker;
    bool writerWantsReadAhead;
    bool beforeWriter;
    bool afterReader;
    bool decoder;
    int threads;
  } cases[] = {
      // One core: everything on the calling thread, whatever the stages are.
      {1, false, false, false, false, false, 1},
      {1, true, false, false, false, false, 1},
      {1, false, true, false, false, false, 1},
      {1, true, true, false, false, false, 1},
      // More: the reader on a worker, or the decoder's own worker, or
      // everything before an encoding writer.
      {2, false, false, false, true, false, 2},
      {2, true, false, false, false, true, 2},
      {2, false, true, true, false, false, 2},
      // Never more busy threads than cores: the decoder's worker beside an
      // encoding writer's read-ahead needs a third.
      {2, true, true, true, false, false, 2},
      {3, true, true, true, false, true, 3},
      {8, false, false, false, true, false, 2},
  };
  for (const auto& c : cases) {
    const ThreadPlan plan = PlanThreads(c.cores, c.readerDecodesOnWorker, c.writerWantsReadAhead);
    SCOPED_TRACE(plan.Describe());
    EXPECT_EQ(plan.readAheadBeforeWriter, c.beforeWriter);
    EXPECT_EQ(plan.readAheadAfterReader, c.afterReader);
    EXPECT_EQ(plan.decoderOnWorker, c.decoder);
    EXPECT_EQ(plan.Threads(), c.threads);
    EXPECT_EQ(plan.Describe().rfind("threads:   " + std::to_string(c.threads) + " (", 0), 0u);
  }
  EXPECT_EQ(CoresOf(3), 3);
  EXPECT_GE(CoresOf(kAllCores), 1);
}

// The threads of this process, or -1 where they cannot be counted.
int ThreadCount() {
#if defined(__linux__)
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count;
#else
  return -1;
#endif
}

// What a stage right after the reader saw on its first block: the thread it
// ran on and how many threads the process had then.
struct Findings {
  bool seen = false;
  std::thread::id thread;
  int threads = 0;
};

class ThreadProbe : public Morph {
 public:
  explicit ThreadProbe(Findings* findings) : Morph("Thread probe"), findings_(findings) {}
  ResultCode Write(float** channels, u32 frames) override {
    if (!findings_->seen) {
      findings_->seen = true;
      findings_->thread = std::this_thread::get_id();
      findings_->threads = ThreadCount();
    }
    return Morph::Write(channels, frames);
  }

 private:
  Findings* findings_;
};

struct Observed {
  ResultCode result = kOk;
  Findings probe;
  int threadsBefore = 0;
  std::vector<std::string> lines;
  bool outputAbsentBeforeHook = false;
  std::string openedPath;
};

// Converts to 16-bit PCM through the planner with the tool's three hooks:
// the writer creates `out` + ".part" instead of `out`.
Observed Convert(const std::string& in, const std::string& out, u32 rate, int budget) {
  Observed observed;
  ConversionHooks hooks;
  const std::string temporary = out + ".part";
  std::remove(temporary.c_str());
  hooks.beforeOutput = [&](std::string* openPath) {
    observed.outputAbsentBeforeHook = !test::FileExists(temporary);
    *openPath = temporary;
    return kOk;
  };
  hooks.stageAfterReader = [&](const FileReaderSource&) -> Morph* {
    return new ThreadProbe(&observed.probe);
  };
  hooks.chainDescribed = [&](std::vector<std::string> lines) { observed.lines = lines; };
  ConversionRequest request;
  request.inPath = in.c_str();
  request.outPath = out.c_str();
  test::ChooseByName(&request, LibraryRegistry(), kPcm16Name);
  request.rate = rate;
  request.threadBudget = budget;
  observed.threadsBefore = ThreadCount();
  observed.result = RunConversion(LibraryRegistry(), request, &hooks);
  return observed;
}

TEST(ConversionPlanner, RunsTheThreadsItPlansAndDescribesThem) {
  const std::string mp3 = ScratchPath("planner-in.mp3");
  WriteWholeFile(mp3, ReadWholeFile(DataPath("vectors/l3-he_44khz.bit")));
  const std::string wav = ScratchPath("planner-in.wav");
  const struct {
    const char* name;
    std::string in;
    std::string out;
    u32 rate;
    int budget;
    // Expected.
    int workers;
    bool probeOnCaller;  // the stage after the reader
    const char* threadsLine;
    std::vector<std::string> stages;
  } cases[] = {
      // The decoder's own worker; the chain stays on the calling thread.
      {"mp3, 2 cores",
       mp3,
       wav,
       0,
       2,
       1,
       true,
       "threads:   2 (the decoder decodes on a worker)",
       {"reader:    ", "quantizer: ", "writer:    "}},
      {"mp3, 1 core",
       mp3,
       ScratchPath("planner-one.wav"),
       0,
       1,
       0,
       true,
       "threads:   1 (every stage runs on the calling thread)",
       {"reader:    ", "quantizer: ", "writer:    "}},
      // The reader and the stage after it on a worker.
      {"wav, 2 cores",
       wav,
       ScratchPath("planner-two.wav"),
       22050,
       2,
       1,
       false,
       "threads:   2 (the reader runs on a worker)",
       {"reader:    ", "resampler: 44100 to 22050 Hz, quality 4", "quantizer: ", "writer:    "}},
      {"wav, 1 core",
       wav,
       ScratchPath("planner-three.wav"),
       22050,
       1,
       0,
       true,
       "threads:   1 (every stage runs on the calling thread)",
       {"reader:    ", "resampler: 44100 to 22050 Hz, quality 4", "quantizer: ", "writer:    "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Observed observed = Convert(c.in, c.out, c.rate, c.budget);
    ASSERT_EQ(observed.result, kOk);
    EXPECT_TRUE(observed.outputAbsentBeforeHook);
    EXPECT_TRUE(test::FileExists(c.out + ".part"));
    ASSERT_TRUE(observed.probe.seen);
    EXPECT_EQ(observed.probe.thread == std::this_thread::get_id(), c.probeOnCaller);
    if (observed.threadsBefore > 0) {
      EXPECT_EQ(observed.probe.threads - observed.threadsBefore, c.workers);
    }
    ASSERT_EQ(observed.lines.size(), c.stages.size() + 1);
    for (size_t i = 0; i < c.stages.size(); ++i) {
      EXPECT_EQ(observed.lines[i].rfind(c.stages[i], 0), 0u) << observed.lines[i];
    }
    EXPECT_EQ(observed.lines.back(), c.threadsLine);
    // The next case reads what the first one wrote.
    if (c.out == wav) std::rename((wav + ".part").c_str(), wav.c_str());
  }
}

TEST(ConversionPlanner, AFailedHookEndsTheConversionBeforeTheOutputExists) {
  const std::string mp3 = ScratchPath("planner-refused.mp3");
  WriteWholeFile(mp3, ReadWholeFile(DataPath("vectors/l3-he_44khz.bit")));
  const std::string out = ScratchPath("planner-refused.wav");
  std::remove(out.c_str());
  bool described = false;
  ConversionHooks hooks;
  hooks.beforeOutput = [](std::string*) { return kCantCreateFile; };
  hooks.chainDescribed = [&](std::vector<std::string>) { described = true; };
  ConversionRequest request;
  request.inPath = mp3.c_str();
  request.outPath = out.c_str();
  EXPECT_EQ(RunConversion(LibraryRegistry(), request, &hooks), kCantCreateFile);
  EXPECT_FALSE(test::FileExists(out));
  EXPECT_FALSE(described);
}

// A 24-bit mono 8000 Hz WAV whose data chunk announces `announced` bytes and
// holds 30 (10 frames).
test::Bytes Wav24(u32 announced) {
  test::Bytes file = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                      't',  ' ',  16,  0,   0, 0, 1,  0, 1,   0,   0x40, 0x1F, 0,   0,
                      0xC0, 0x5D, 0,   0,   3, 0, 24, 0, 'd', 'a', 't',  'a'};
  test::PutLe32(file, announced);
  file.resize(file.size() + 30, 1);
  const u32 riffSize = 36 + announced;
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<u8>(riffSize >> (8 * i));
  return file;
}

TEST(ConversionPlanner, ACutInputConvertsWhatItHoldsAndReportsWhatWasAnnounced) {
  const struct {
    const char* name;
    test::Bytes file;
    u64 announced;
  } cases[] = {
      {"planner-cut.wav", Wav24(3000), 1000},
      {"planner-whole.wav", Wav24(30), 0},
  };
  for (const auto& c : cases) {
    const std::string in = ScratchPath(c.name);
    WriteWholeFile(in, c.file);
    const std::string out = ScratchPath(std::string("out-") + c.name);
    ConversionRequest request;
    request.inPath = in.c_str();
    request.outPath = out.c_str();
    ConversionDetails details;
    ASSERT_EQ(RunConversion(LibraryRegistry(), request, nullptr, &details), kOk) << c.name;
    EXPECT_EQ(details.announcedFrames, c.announced) << c.name;
    EXPECT_EQ(details.foundFrames, c.announced != 0 ? 10u : 0u) << c.name;
    EXPECT_EQ(details.inputRate, c.announced != 0 ? 8000u : 0u) << c.name;
    // No sub-format asked for: the writer's default, whatever the input's.
    FileReaderSource* reader = nullptr;
    ASSERT_EQ(LibraryRegistry().OpenSource(&reader, out.c_str(), kAutoFormat), kOk);
    EXPECT_EQ(reader->Open(), kOk);
    EXPECT_STREQ(reader->sampleFormat, kPcm16Name) << c.name;
    EXPECT_EQ(reader->frames, 10u) << c.name;
    reader->Release();
  }
}

}  // namespace
}  // namespace audio
