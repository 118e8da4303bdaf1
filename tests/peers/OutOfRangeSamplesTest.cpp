// Float WAV files hold any value: far beyond full scale, infinite, NaN, in a
// thousand channels. Converting them to MP3 and MP2 with the real encoder
// libraries ends with a result code, never an abort, leaves no temporary
// file, and in a batch every other input is still converted and reported.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/CommandRunner.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace audio::test {
namespace {

constexpr u32 kRate = 44100;
// Enough frames that ffmpeg's probe of an MP2 file sees a stream; a
// thousand channels get fewer.
constexpr u32 kFrames = 20 * 1152;
constexpr u32 kManyChannelFrames = 4 * 1152;

// A float WAV of `channels` channels whose every sample is `value` in the
// middle third and a quiet tone elsewhere; `bits` 32 or 64 (16 only in the
// header, to make a file of an impossible width).
Bytes FloatWave(u32 channels, u32 bits, double value) {
  const u32 frames = channels > 2 ? kManyChannelFrames : kFrames;
  Bytes data;
  const u32 stored = bits == 64 ? 64 : 32;
  data.reserve(size_t{frames} * channels * stored / 8);
  for (u32 f = 0; f < frames; ++f) {
    const bool hot = f >= frames / 3 && f < 2 * frames / 3;
    const double tone = 0.25 * std::sin(2 * 3.14159265358979 * 440.0 * f / kRate);
    for (u32 c = 0; c < channels; ++c) {
      const double x = hot ? value : tone;
      if (stored == 64) {
        u64 b;
        std::memcpy(&b, &x, 8);
        PutLe64(data, b);
      } else {
        const float y = static_cast<float>(x);
        u32 b;
        std::memcpy(&b, &y, 4);
        PutLe32(data, b);
      }
    }
  }
  Bytes chunks = Fmt(3, channels, kRate, bits);
  Append(chunks, Chunk("data", data));
  return Wave(chunks);
}

struct Input {
  const char* name;
  u32 channels;
  u32 bits;
  double value;
};

const Input kInputs[] = {
    {"plus3e38", 2, 32, 3e38},
    {"minus3e38", 2, 32, -3e38},
    {"plusinf", 2, 32, std::numeric_limits<double>::infinity()},
    {"minusinf", 1, 32, -std::numeric_limits<double>::infinity()},
    {"nan", 2, 32, std::numeric_limits<double>::quiet_NaN()},
    {"max64", 2, 64, 1e300},
    {"ch1000", 1000, 64, 0.9},
    {"ch1000f", 1000, 32, 3e38},
};

std::string MakeInput(const std::string& folder, const Input& input) {
  const std::string path = folder + "/" + input.name + ".wav";
  WriteWholeFile(path, FloatWave(input.channels, input.bits, input.value));
  return path;
}

std::string Fresh(const std::string& name) {
  const std::string path = ScratchPath(name);
  RunQuietly("rm -rf " + path);
  ::mkdir(path.c_str(), 0755);
  return path;
}

// The names in `folder` that are neither inputs nor finished outputs: a
// temporary file left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> left;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return left;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string::size_type dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    const bool plain = name.find('.') == dot;  // one dot only: not a temporary name
    if (!plain || (ext != ".wav" && ext != ".mp3" && ext != ".mp2" && ext != ".json")) {
      left.push_back(name);
    }
  }
  ::closedir(dir);
  return left;
}

// Each input through the tool's chain to MP3 and MP2 and through the MP3
// export: an exit code of 0 or 1 (never the signal of an abort), a decodable
// file when it succeeded, and nothing else left in the folder.
TEST(OutOfRangeSamples, EveryConversionEndsWithAResultCode) {
  const std::string folder = Fresh("outofrange-single");
  for (const Input& input : kInputs) {
    const std::string in = MakeInput(folder, input);
    const std::string runs[] = {
        std::string(AUDIO_CLI_PATH) + " " + in + " " + folder + "/" + input.name + "-chain.mp3",
        std::string(AUDIO_CLI_PATH) + " " + in + " " + folder + "/" + input.name + "-chain.mp2",
        std::string(AUDIO_CLI_PATH) + " --to mp3 --kbps 64 " + in + " " + folder + "/" +
            input.name + "-export.mp3",
    };
    for (const std::string& run : runs) {
      const CommandResult result = RunCommand(run);
      EXPECT_EQ(result.status, 0) << run << "\n" << result.output;
      const std::string out = run.substr(run.rfind(' ') + 1);
      if (result.status == 0) {
        // ffmpeg reads it to the end without an error.
        EXPECT_EQ(RunCommand("ffmpeg -v error -xerror -i " + out + " -f null -").status, 0) << out;
      }
    }
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>{}) << input.name;
  }
}

// A float WAV whose samples are 16 bits wide is refused as an unsupported
// data format, not read as 32-bit floats with half its frames.
TEST(OutOfRangeSamples, AFloatWidthOtherThan32Or64IsRefused) {
  const std::string folder = Fresh("outofrange-width");
  for (u32 bits : {16u, 24u, 48u}) {
    const std::string in = folder + "/in" + std::to_string(bits) + ".wav";
    WriteWholeFile(in, FloatWave(2, bits, 0.5));
    for (const char* ext : {"mp3", "wav"}) {
      const std::string out = folder + "/f" + std::to_string(bits) + "." + ext;
      const CommandResult result = RunCommand(std::string(AUDIO_CLI_PATH) + " " + in + " " + out);
      EXPECT_EQ(result.status, 1) << bits << " " << result.output;
      EXPECT_NE(result.output.find("0x80040208"), std::string::npos) << bits << result.output;
      EXPECT_FALSE(FileExists(out)) << out;
    }
  }
}

// In a batch the hostile inputs sit between ordinary ones: every input gets
// its report line, every ordinary input its output.
TEST(OutOfRangeSamples, ABatchConvertsAndReportsEveryInput) {
  const std::string folder = Fresh("outofrange-batch");
  const std::string out = folder + "/out";
  std::string inputs;
  int count = 0;
  std::vector<std::string> ordinary;
  for (const Input& input : kInputs) {
    const std::string before = folder + "/a" + std::to_string(count) + ".wav";
    WriteWholeFile(before, FloatWave(2, 32, 0.5));
    ordinary.push_back("a" + std::to_string(count));
    inputs += " " + before + " " + MakeInput(folder, input);
    count += 2;
  }
  // And one that fails outright.
  const std::string broken = folder + "/broken.wav";
  WriteWholeFile(broken, FloatWave(2, 16, 0.5));
  inputs += " " + broken;
  ++count;
  for (const char* ext : {"mp3", "mp2"}) {
    const std::string report = folder + "/report-" + ext + ".json";
    const std::string command = std::string(AUDIO_CLI_PATH) + " -q -j 2 --ext " + ext + " -o " +
                                out + " --report " + report + inputs;
    const CommandResult result = RunCommand(command);
    // The broken input fails the batch, and nothing else.
    EXPECT_EQ(result.status, 1) << result.output;
    for (const std::string& name : ordinary) {
      EXPECT_TRUE(FileExists(out + "/" + name + "." + ext)) << name << "." << ext;
    }
    const std::string lines = CommandOutput("cat " + report);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), count) << lines;
    EXPECT_EQ(CommandOutput("grep -c '\"status\":\"failed\"' " + report), "1\n") << lines;
    EXPECT_EQ(Leftovers(out), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace audio::test
