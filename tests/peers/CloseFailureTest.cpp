// An output is written only when it reached stable storage and was closed
// without an error, and, for MP3, when the encoder library's rewrite of its
// first frame (the Xing/LAME header) succeeded. With close(), fsync() or the
// rewrite's read-back failing (made by a preloaded library) every writer and
// every export ends with 0x80040206, leaves no file at a new target's name,
// keeps an existing target as it was, and leaves no temporary file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/EncoderPeerFixtures.h"
#include "support/CommandRunner.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using namespace encoderpeers;

struct Fault {
  const char* name;
  const char* variable;  // of the fault library
  bool mp3Only;          // only the MP3 writer rereads its output
};

const Fault kFaults[] = {
    {"close", "AUDIO_FAULT_CLOSE", false},
    {"fsync", "AUDIO_FAULT_FSYNC", false},
    {"header_read", "AUDIO_FAULT_PREAD", true},
    {"header_short_read", "AUDIO_FAULT_SHORT_PREAD", true},
};

struct Route {
  const char* name;
  const char* ext;
  const char* options;  // of the tool
};

const Route kRoutes[] = {
    {"wav", "wav", ""},
    {"au", "au", ""},
    {"mp2", "mp2", ""},
    {"mp3", "mp3", ""},
    {"mp3_vbr", "mp3", "--writer 'MPEG Audio layer III - Variable Bit Rate' "},
    {"export_pcm16", "wav", "--to pcm16 "},
    {"export_au", "au", "--to au "},
    {"export_mp3", "mp3", "--to mp3 --kbps 64 "},
};

std::string Tone() {
  const std::string path = ScratchPath("closefail-tone.wav");
  std::vector<i16> samples(2 * 44100);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<i16>(std::lround(12000.0 * std::sin(2 * kPi * 440.0 * i / 44100.0)));
  }
  WriteWav(path, 1, 44100, samples);
  return path;
}

// Files in the scratch folder whose names mark them as the tool's temporary
// files for `token`.
std::string Temporaries(const std::string& token) {
  return CommandOutput("ls -a . | grep -F '" + token + "' | grep -F audioconv || true");
}

TEST(CloseFailure, EveryWriterFailsAndKeepsTheTarget) {
  const std::string input = Tone();
  const std::vector<u8> before = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};
  for (const Route& route : kRoutes) {
    // Undisturbed, the route succeeds: the failures below are the faults'.
    const std::string plain =
        ScratchPath(std::string("closefail-plain-") + route.name + "." + route.ext);
    ASSERT_EQ(
        RunCommand(std::string(AUDIO_CLI_PATH) + " " + route.options + input + " " + plain).status,
        0)
        << route.name;
    const bool mp3 = std::string(route.ext) == "mp3";
    for (const Fault& fault : kFaults) {
      if (fault.mp3Only && !mp3) continue;
      const std::string token = std::string("victim-") + route.name + "-" + fault.name;
      const std::string tool = std::string(fault.variable) + "=" + token +
                               " LD_PRELOAD=" AUDIO_FAULT_SHIM " " AUDIO_CLI_PATH " " +
                               route.options;
      const std::string label = std::string(route.name) + " " + fault.name;

      // A new name: nothing appears there.
      const std::string fresh = ScratchPath(token + "-new." + route.ext);
      CommandResult run = RunCommand(tool + input + " " + fresh);
      EXPECT_EQ(run.status, 1) << label << ": " << run.output;
      EXPECT_NE(run.output.find("0x80040206"), std::string::npos) << label << ": " << run.output;
      EXPECT_FALSE(FileExists(fresh)) << label;

      // An existing file stays as it was.
      const std::string target = ScratchPath(token + "-old." + route.ext);
      WriteWholeFile(target, before);
      run = RunCommand(tool + input + " " + target);
      EXPECT_EQ(run.status, 1) << label << ": " << run.output;
      EXPECT_NE(run.output.find("0x80040206"), std::string::npos) << label << ": " << run.output;
      EXPECT_EQ(ReadWholeFile(target), before) << label;
      EXPECT_EQ(Temporaries(token), "") << label;
    }
  }
}

}  // namespace
}  // namespace audio::test
