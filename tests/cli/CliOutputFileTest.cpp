// audioconv never leaves a broken output behind: the output takes its name
// only when it is complete, so a failed, interrupted or refused conversion
// leaves no file and an existing file of that name as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

// The content of a file that already exists at the output path; byte-for-byte equality afterwards
// shows it was not touched.
const std::vector<std::uint8_t> kPrecious = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

// `folder` and `input` (in.wav) come from ToneInFreshFolder, made fresh under the name
// "cli-output".
class CliOutputFileTest : public ToneInFreshFolder {
 protected:
  CliOutputFileTest() : ToneInFreshFolder("cli-output") {}
};

// Every case runs twice: with no file at the output path, and with kPrecious already there. A
// failure must leave either no file or the old bytes.
TEST_F(CliOutputFileTest, AFailedConversionLeavesNoFileAndKeepsAnExistingOne) {
  // Each case fails after the input was parsed, where the library used to
  // create or truncate the output already.
  const struct {
    const char* output;
    const char* options;
    const char* message;
  } cases[] = {
      {"out.wav", "--format \"PCM 12-bit\"", "(0x80040208)"},
      {"out.au", "--format \"9 kbit/s\"", "(0x80040208)"},
      {"out.mp2", "--channels 3", "(0x80040201)"},
      {"out.wav", "--to mp3 --kbps 100", "(0x80040200)"},
      // The file-size limit makes every write past 8 KiB fail as a full disk
      // would.
      {"out.wav", "", "Couldn't write to file (0x80040206): File too large"},
  };
  for (const auto& c : cases) {
    for (const bool existing : {false, true}) {
      const std::string output = folder + "/" + c.output;
      ::unlink(output.c_str());
      if (existing) WriteWholeFile(output, kPrecious);
      // An empty option string marks the file-size case. trap '' XFSZ makes the tool inherit an
      // ignored SIGXFSZ, so a write past the ulimit returns "File too large" instead of killing
      // the process.
      const bool limited = *c.options == '\0';
      const std::string command = std::string(limited ? "trap '' XFSZ; ulimit -f 16; " : "") +
                                  AUDIO_CLI_PATH + " " + c.options + " " + input + " " + output;
      // RunCommand is used instead of Cli because the trap and the ulimit must precede the tool in
      // the same shell.
      const CommandResult result = RunCommand(command);
      EXPECT_EQ(result.status, 1) << command << "\n" << result.output;
      EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
      if (existing) {
        EXPECT_EQ(ReadWholeFile(output), kPrecious) << command;
      } else {
        EXPECT_FALSE(FileExists(output)) << command;
      }
      // Nothing else is left in the folder: no temporary file.
      EXPECT_EQ(FolderEntries(folder).size(), existing ? 2u : 1u) << command;
      ::unlink(output.c_str());
    }
  }
}

// The replacement must keep the old file's 0640 mode. The folder must then hold only in.wav and
// out.wav.
TEST_F(CliOutputFileTest, ASuccessfulConversionReplacesTheFileAndLeavesNothingElse) {
  const std::string output = folder + "/out.wav";
  WriteWholeFile(output, kPrecious);
  ::chmod(output.c_str(), 0640);
  const CommandResult result = Cli(input + " " + output);
  ASSERT_EQ(result.status, 0) << result.output;
  // soxi -s counts samples; 22050 means the converted audio replaced the seven bytes of kPrecious.
  EXPECT_EQ(CommandOutput("soxi -s " + output), "22050\n");
  struct stat info;
  ASSERT_EQ(::stat(output.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replacement keeps the permissions";
  EXPECT_EQ(FolderEntries(folder).size(), 2u);
}

// Writing to link.wav must leave the link a link (lstat) and put the audio in real.wav, the file
// it names.
TEST_F(CliOutputFileTest, AnOutputThroughASymbolicLinkReplacesTheFileItNames) {
  const std::string real = folder + "/real.wav";
  WriteWholeFile(real, kPrecious);
  ASSERT_EQ(::symlink("real.wav", (folder + "/link.wav").c_str()), 0);
  ASSERT_EQ(Cli(input + " " + folder + "/link.wav").status, 0);
  struct stat info;
  ASSERT_EQ(::lstat((folder + "/link.wav").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(CommandOutput("soxi -s " + real), "22050\n");
}

TEST_F(CliOutputFileTest, AnInterruptedConversionLeavesNoFileAndKeepsAnExistingOne) {
  // Long enough (two minutes to an odd rate) to be caught in the middle.
  const std::string longInput = folder + "/long.wav";
  ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + longInput + " synth 120 sine 440").status,
            0);
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const bool existing : {false, true}) {
      const std::string output = folder + "/out.wav";
      ::unlink(output.c_str());
      if (existing) WriteWholeFile(output, kPrecious);
      // The tool is started directly rather than through a shell, so `child` is its own pid and
      // the signal reaches it. A failed exec exits with 127.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::execl(AUDIO_CLI_PATH, "audioconv", "--rate", "48001", longInput.c_str(), output.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // Wait until the temporary output holds samples, then interrupt.
      bool writing = false;
      // Up to 20000 polls with 1 ms sleeps wait for a temporary file named with "audioconv-" in
      // the output's folder to pass 100000 bytes. The signal then lands while samples are being
      // written.
      for (int poll = 0; poll < 20000 && !writing; ++poll) {
        for (const std::string& name : FolderEntries(folder)) {
          if (name.find("audioconv-") == std::string::npos) continue;
          struct stat info;
          if (::stat((folder + "/" + name).c_str(), &info) == 0 && info.st_size > 100000) {
            writing = true;
          }
        }
        if (!writing) ::usleep(1000);
      }
      ASSERT_TRUE(writing);
      ASSERT_EQ(::kill(child, signal), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The tool must die of the signal itself. A normal exit would mean the interrupt came too
      // late to test anything.
      ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion had ended before the interrupt";
      EXPECT_EQ(WTERMSIG(status), signal);
      if (existing) {
        EXPECT_EQ(ReadWholeFile(output), kPrecious);
      } else {
        EXPECT_FALSE(FileExists(output));
      }
      // Only long.wav, in.wav and any kept file remain, so the temporary file is gone after the
      // signal.
      EXPECT_EQ(FolderEntries(folder).size(), existing ? 3u : 2u);
    }
  }
}

TEST_F(CliOutputFileTest, TheInputIsNeverTheOutput) {
  ASSERT_EQ(::symlink("in.wav", (folder + "/soft.wav").c_str()), 0);
  ASSERT_EQ(::link(input.c_str(), (folder + "/hard.wav").c_str()), 0);
  const std::vector<std::uint8_t> before = ReadWholeFile(input);
  // These are four names for the input: itself, a path with "./", a symbolic link and a hard link.
  // hard.wav shares the input's file but no path string with it, so a refusal cannot rest on
  // comparing names.
  const std::string outputs[] = {input, folder + "/./in.wav", folder + "/soft.wav",
                                 folder + "/hard.wav"};
  for (const std::string& output : outputs) {
    for (const char* options : {"", "--to pcm16", "--format \"PCM 8-bit\""}) {
      const CommandResult result = Cli(std::string(options) + " " + input + " " + output);
      EXPECT_EQ(result.status, 1) << output;
      EXPECT_NE(result.output.find("Couldn't create file (0x80040204): the output is the input"),
                std::string::npos)
          << result.output;
      EXPECT_EQ(ReadWholeFile(input), before) << output;
    }
  }
  // in.wav, soft.wav and hard.wav: no output or temporary file was made.
  EXPECT_EQ(FolderEntries(folder).size(), 3u);
}

TEST_F(CliOutputFileTest, NoClobberKeepsAnExistingOutput) {
  const std::string output = folder + "/out.au";
  // A skipped output exits 0 and keeps the file. Once the file is removed, the same flag converts
  // normally.
  for (const char* flag : {"-n", "--no-clobber"}) {
    WriteWholeFile(output, kPrecious);
    // A kept file is skipped, which is not a failure.
    const CommandResult refused = Cli(std::string(flag) + " " + input + " " + output);
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.output.find(": skipped, the file exists and --no-clobber keeps it"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(ReadWholeFile(output), kPrecious);
    ::unlink(output.c_str());
    const CommandResult fresh = Cli(std::string(flag) + " " + input + " " + output);
    EXPECT_EQ(fresh.status, 0) << fresh.output;
    EXPECT_EQ(CommandOutput("soxi -s " + output), "22050\n");
  }
}

TEST_F(CliOutputFileTest, MessagesSayWhy) {
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"missing.wav out.wav", "Couldn't open file (0x80040203): No such file or directory"},
      {folder + " out.wav", "Couldn't open file (0x80040203): Is a directory"},
      {"--info missing.wav", "Couldn't open file (0x80040203): No such file or directory"},
      {input + " " + folder + "/none/out.wav",
       "Couldn't create file (0x80040204): No such file or directory"},
      {input + " " + folder + "/out.xyz",
       "Unsupported file format (0x8004020A): no writer for the extension \"xyz\"; writable "
       "extensions: au, mp2, mp3, wav"},
  };
  // Each failure exits 1 and names the cause, including the system's error text where a file
  // cannot be opened or created.
  for (const auto& c : cases) {
    const CommandResult result = Cli(c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

TEST_F(CliOutputFileTest, AMissingEncoderLibraryIsNamedWithThePlacesSearched) {
  // A copy of the tool in a folder without the encoder libraries beside it
  // and no library path that leads to them.
  const std::string tool = folder + "/audioconv";
  std::vector<std::uint8_t> program = ReadWholeFile(AUDIO_CLI_PATH);
  // The build tree's entry in the run path would lead to them: turn it into
  // "///...", the root folder, in place.
  std::string buildTree = AUDIO_CLI_PATH;
  // The build tree is the tool's path up to its last "/cli/", e.g. "/b/cli/audioconv" gives "/b".
  buildTree.resize(buildTree.rfind("/cli/"));
  for (auto at = program.begin();
       (at = std::search(at, program.end(), buildTree.begin(), buildTree.end())) != program.end();
       ++at) {
    const auto after = at + static_cast<long>(buildTree.size());
    // Only a whole run-path entry is overwritten: one followed by the string's end or a ':'
    // separator. Filling it with '/' keeps the program's length and offsets and turns the entry
    // into the root folder.
    if (after != program.end() && (*after == '\0' || *after == ':')) std::fill(at, after, '/');
  }
  WriteWholeFile(tool, program);
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  const struct {
    const char* output;
    const char* names[2];
  } cases[] = {
      {"out.mp3", {"LAME_ENC.DLL", "libaudio_lame_enc.so.1"}},
      {"out.mp2", {"tooLameF.dll", "libaudio_toolame.so.1"}},
  };
  for (const auto& c : cases) {
    // Unsetting LD_LIBRARY_PATH removes the last way to the encoder libraries.
    const CommandResult result =
        RunCommand("env -u LD_LIBRARY_PATH " + tool + " " + input + " " + folder + "/" + c.output);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Missing required component (0x80040210): the encoder library"),
              std::string::npos)
        << result.output;
    // Both names of each encoder library must appear, as must the copy's own folder as a place
    // searched, and no output may be left.
    for (const char* name : c.names) {
      EXPECT_NE(result.output.find(name), std::string::npos) << result.output;
    }
    EXPECT_NE(result.output.find(folder + "/"), std::string::npos) << result.output;
    EXPECT_FALSE(FileExists(folder + "/" + c.output));
  }
}

}  // namespace
}  // namespace audio::test
