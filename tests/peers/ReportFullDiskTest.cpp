// A report line that does not fit on a full disk is cut away again: the
// report holds whole JSON lines only, and the next append (by this process or
// a later one) starts a line of its own. The full disk is made by a
// preloaded library that lets the report grow to a given size only.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/CommandRunner.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// Every line of the file parses as JSON on its own; the count of lines.
int ValidJsonLines(const std::string& path) {
  const CommandResult check = RunCommand(
      "python3 -c 'import json,sys\n"
      "lines = open(sys.argv[1], \"rb\").read().split(b\"\\n\")\n"
      "assert lines[-1] == b\"\", \"the last line is not ended\"\n"
      "[json.loads(l) for l in lines[:-1]]\n"
      "print(len(lines) - 1)' " +
      path);
  EXPECT_EQ(check.status, 0) << check.output;
  return check.status == 0 ? std::stoi(check.output) : -1;
}

TEST(ReportFullDisk, ALineCutShortIsRemoved) {
  const std::string folder = ScratchPath("reportfull");
  RunQuietly("rm -rf " + folder + " && mkdir -p " + folder);
  ASSERT_EQ(RunCommand("sox -n -r 8000 -c 1 -b 16 " + folder + "/a.wav synth 0.1 sine 440 && cp " +
                       folder + "/a.wav " + folder + "/b.wav && cp " + folder + "/a.wav " + folder +
                       "/c.wav")
                .status,
            0);
  const std::string batch = std::string(AUDIO_CLI_PATH) + " -q -j 1 -o " + folder + "/out " +
                            folder + "/a.wav " + folder + "/b.wav " + folder + "/c.wav";

  // A clean run tells how long a line is.
  const std::string clean = folder + "/clean-report.jsonl";
  ASSERT_EQ(RunCommand(batch + " --report " + clean).status, 0);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(clean);
  const std::string lines(bytes.begin(), bytes.end());
  const size_t first = lines.find('\n') + 1;

  // Room for the first line and half the second: the second is cut short and
  // the third finds no room at all.
  const std::string report = folder + "/full-report.jsonl";
  const CommandResult full = RunCommand(
      "AUDIO_FAULT_FULL=full-report AUDIO_FAULT_ROOM=" + std::to_string(first + first / 2) +
      " LD_PRELOAD=" AUDIO_FAULT_SHIM " " + batch + " --report " + report);
  EXPECT_EQ(full.status, 1) << full.output;
  EXPECT_NE(full.output.find("No space left on device"), std::string::npos) << full.output;
  EXPECT_EQ(ValidJsonLines(report), 1);

  // With room again the next run's lines follow as lines of their own.
  ASSERT_EQ(RunCommand(batch + " --report " + report).status, 0);
  EXPECT_EQ(ValidJsonLines(report), 4);
}

}  // namespace
}  // namespace audio::test
