// audioconv on a collection: --from, --from0, --keep-folders, --shard,
// --resume and --report, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/TempName.h"
#include "collections/CollectionFixtures.h"
#include "support/TestSupport.h"

namespace audio::test {
namespace {

using Files = std::vector<std::string>;

// The fixture inherits a fresh folder of four sox-made inputs, built in SetUp under root.
class CollectionCliTest : public CollectionTest {
 protected:
  CollectionCliTest() : CollectionTest("collection-cli") {}
  // audioconv run inside the test's folder.
  CommandResult Run(const std::string& arguments) {
    // Changing into root first makes every relative name in a list, option or output resolve
    // against the test's folder.
    return RunCommand("cd " + root + " && " + AUDIO_CLI_PATH + " " + arguments);
  }
  // The output of one conversion alone, to compare a batch's with.
  std::string Alone(const std::string& input, const std::string& options = "") {
    // Removing the old alone.wav first means a failed conversion cannot leave a stale file behind
    // to compare against. Quoted keeps a name with spaces as one argument.
    const std::string output = "alone.wav";
    RunCommand("rm -f " + root + "/" + output);
    const CommandResult result = Run(options + " " + Quoted(input) + " " + output);
    EXPECT_EQ(result.status, 0) << result.output;
    return FileText(root + "/" + output);
  }
};

TEST_F(CollectionCliTest, ListsGiveTheirNamesAsTheyAre) {
  // The blank line and the spaces-only line produce no output, while the inner space of "with
  // space.wav" is kept.
  WriteText(root + "/list.txt", "src/with space.wav\n\n  \nsrc/c.au\n");
  // The length is given explicitly because the text holds NUL bytes. 11 + 1 + 1 + 18 + 1 = 32, and
  // the empty entry between the two NULs yields nothing.
  WriteText(root + "/list0", std::string("src/a/x.wav\0\0src/with space.wav\0", 32));
  const struct {
    const char* how;
    Files outputs;
  } cases[] = {
      {"--from list.txt", {"c.wav", "with space.wav"}},
      {"--from - < list.txt", {"c.wav", "with space.wav"}},
      {"--from0 list0", {"with space.wav", "x.wav"}},
      {"src/b/x.wav --from list.txt", {"c.wav", "with space.wav", "x.wav"}},
      {"--from /dev/null", {}},
  };
  for (const auto& c : cases) {
    // The output folder is emptied before each case, so FilesBelow sees only that case's files.
    // Its expected lists are sorted, as FilesBelow returns them.
    RunCommand("rm -rf " + root + "/out && mkdir " + root + "/out");
    const CommandResult result = Run(std::string(c.how) + " --ext wav -o out");
    EXPECT_EQ(result.status, 0) << c.how << ": " << result.output;
    EXPECT_EQ(FilesBelow(root + "/out"), c.outputs) << c.how;
  }
  RunCommand("rm -rf " + root + "/out && mkdir " + root + "/out");
  ASSERT_EQ(Run("--from list.txt --ext wav -o out").status, 0);
  // A batch output must be byte for byte what one conversion alone writes.
  EXPECT_EQ(FileText(root + "/out/with space.wav"), Alone("src/with space.wav"));
  EXPECT_EQ(FileText(root + "/out/c.wav"), Alone("src/c.au"));
}

TEST_F(CollectionCliTest, ANameWithALineBreakNeedsTheNulForm) {
  ASSERT_EQ(RunCommand("cd " + root + " && cp src/c.au 'src/two\nlines.au'").status, 0);
  // The 16-byte name plus its terminating NUL makes 17 bytes. With no --ext, the output keeps the
  // .au extension.
  WriteText(root + "/list0", std::string("src/two\nlines.au\0", 17));
  RunCommand("mkdir -p " + root + "/out " + root + "/out2");
  const CommandResult result = Run("--from0 list0 -o out");
  EXPECT_EQ(result.status, 0) << result.output;
  ASSERT_EQ(Run("'src/two\nlines.au' one.au").status, 0);
  EXPECT_TRUE(FileText(root + "/out/two\nlines.au") == FileText(root + "/one.au"));
  // The line form reads two names that do not exist.
  WriteText(root + "/list.txt", "src/two\nlines.au\n");
  // The line form splits the name into "src/two" and "lines.au". Neither exists, so the batch runs
  // and fails with status 1 rather than the usage status 2.
  EXPECT_EQ(Run("--from list.txt -o out2").status, 1);
}

TEST_F(CollectionCliTest, KeptFoldersSeparateTheSameFileName) {
  WriteText(root + "/list.txt",
            "src/a/x.wav\nsrc/b/x.wav\n" + CurrentPath() + "/" + root + "/src/c.au\n");
  const CommandResult result = Run("--from list.txt --keep-folders src --ext wav -o out/deep");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(FilesBelow(root + "/out"), (Files{"deep/a/x.wav", "deep/b/x.wav", "deep/c.wav"}));
  EXPECT_EQ(FileText(root + "/out/deep/a/x.wav"), Alone("src/a/x.wav"));
  EXPECT_EQ(FileText(root + "/out/deep/b/x.wav"), Alone("src/b/x.wav"));
  // The two x.wav inputs hold different sounds, so equal outputs would mean one overwrote the
  // other.
  EXPECT_NE(FileText(root + "/out/deep/a/x.wav"), FileText(root + "/out/deep/b/x.wav"));
  // Without the folders the two have one output: the batch is refused.
  const CommandResult flat = Run("--from list.txt --ext wav -o flat");
  EXPECT_EQ(flat.status, 2);
  EXPECT_TRUE(Contains(flat.output, "the batch was refused")) << flat.output;
  EXPECT_EQ(FilesBelow(root + "/flat"), Files{});
}

TEST_F(CollectionCliTest, AnInputOutsideTheRootIsAUsageError) {
  ASSERT_EQ(RunCommand("cp " + root + "/src/c.au " + root + "/outside.au").status, 0);
  for (const char* input :
       {"outside.au", "src/a/../../outside.au", "src/../outside.au", "/etc/passwd", "src"}) {
    WriteText(root + "/list.txt", std::string("src/a/x.wav\n") + input + "\n");
    const CommandResult result = Run("--from list.txt --keep-folders src -o out");
    EXPECT_EQ(result.status, 2) << input;
    EXPECT_TRUE(Contains(result.output, "--keep-folders src: the input " + std::string(input) +
                                            " does not lie below it"))
        << result.output;
    // The valid first entry is not converted either, so every input is checked before any
    // conversion starts.
    EXPECT_EQ(FilesBelow(root + "/out"), Files{}) << input;  // nothing converted
  }
}

TEST_F(CollectionCliTest, BadValuesStopTheBatchBeforeAnything) {
  const struct {
    const char* options;
    const char* message;
  } cases[] = {
      {"--shard 0/3", "--shard 0/3: K/N needs 1 <= K <= N"},
      {"--shard 4/3", "--shard 4/3: K/N needs 1 <= K <= N"},
      {"--shard x/y", "--shard takes K/N, two numbers such as 2/8, not \"x/y\""},
      {"--shard 1/0", "--shard 1/0: K/N needs 1 <= K <= N"},
      {"--shard", "--shard needs K/N"},
      {"--report nofolder/report.jsonl",
       "--report: cannot open nofolder/report.jsonl for "
       "appending: No such file or directory"},
      {"--report src", "--report: cannot open src for appending: Is a directory"},
      {"--from missing.txt", "--from: cannot read the list missing.txt: No such file"},
      {"--from0 src", "--from0: cannot read the list src"},
  };
  for (const auto& c : cases) {
    // Each bad value comes last, after an otherwise complete batch command. Status 2 and an empty
    // out show that no conversion ran.
    const CommandResult result = Run("--resume src/c.au -o out " + std::string(c.options));
    EXPECT_EQ(result.status, 2) << c.options << ": " << result.output;
    EXPECT_TRUE(Contains(result.output, c.message)) << result.output;
    EXPECT_EQ(FilesBelow(root + "/out"), Files{}) << c.options;
  }
  // Each batch-only option given with a plain input and output is a usage error, and one.au is
  // never written.
  for (const char* alone : {"--from list.txt", "--from0 l", "--keep-folders src", "--shard 1/2",
                            "--resume", "--report r.jsonl"}) {
    const CommandResult result = Run(std::string(alone) + " src/c.au one.au");
    EXPECT_EQ(result.status, 2) << alone;
    EXPECT_TRUE(Contains(result.output, " applies only with -o DIR")) << result.output;
    EXPECT_FALSE(FileExists(root + "/one.au")) << alone;
  }
}

TEST_F(CollectionCliTest, SharesCoverTheListOnce) {
  WriteText(root + "/list.txt", "src/a/x.wav\nsrc/b/x.wav\nsrc/c.au\nsrc/with space.wav\n");
  const char* shares[][3] = {
      {"1/3", "a/x.wav", "with space.wav"}, {"2/3", "b/x.wav", nullptr}, {"3/3", "c.wav", nullptr}};
  for (const auto& share : shares) {
    const CommandResult result = Run(std::string("--from list.txt --keep-folders src --ext wav "
                                                 "--shard ") +
                                     share[0] + " -o s" + std::string(share[0], 1));
    ASSERT_EQ(result.status, 0) << result.output;
    Files expected{share[1]};
    if (share[2] != nullptr) expected.push_back(share[2]);
    EXPECT_EQ(FilesBelow(root + "/s" + std::string(share[0], 1)), expected) << share[0];
  }
  // More shares than inputs: the last is empty and that is no failure.
  const CommandResult empty = Run("--from list.txt --keep-folders src --shard 5/5 -o s5");
  EXPECT_EQ(empty.status, 0) << empty.output;
  EXPECT_TRUE(Contains(empty.output, "0 files: 0 converted, 0 skipped, 0 failed")) << empty.output;
  // Clashes are looked for in the whole list: without the folders the two
  // x.wav clash, and every share is refused, even one that holds neither.
  for (const char* share : {"3/3", "5/5"}) {
    const CommandResult refused = Run(std::string("--from list.txt --shard ") + share + " -o s6");
    EXPECT_EQ(refused.status, 2) << share;
    EXPECT_TRUE(Contains(refused.output, "the batch was refused")) << refused.output;
    EXPECT_EQ(FilesBelow(root + "/s6"), Files{}) << share;
  }
}

// A process id that no process holds: a child that has ended.
unsigned EndedProcess() {
  const pid_t child = ::fork();
  // _exit rather than exit, so the child runs no exit handlers and flushes no stdio buffers copied
  // from the parent.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // After waitpid reaps the child, no process holds this id until the system hands it out again.
  return static_cast<unsigned>(child);
}

TEST_F(CollectionCliTest, ResumeSkipsWhatExistsAndRemovesOnlyStaleTemporaryFiles) {
  RunCommand("mkdir -p " + root + "/out/a");
  // A placeholder output that --resume must leave untouched and count as skipped.
  WriteText(root + "/out/a/x.wav", "kept as it is");
  const std::string host = cli::LocalHostTag();
  const unsigned ended = EndedProcess();
  const unsigned running = static_cast<unsigned>(::getpid());
  // (temporary file, removed by --resume)
  const std::vector<std::pair<std::string, bool>> temporaries = {
      {cli::TempNameFor("out/b/x.wav", host, ended, 0), true},
      {cli::TempNameFor("out/c.wav", host, ended, 3), true},
      {cli::TempNameFor("out/c.wav", host, running, 0), false},       // a live process's
      {cli::TempNameFor("out/c.wav", "elsewhere", ended, 0), false},  // another host's
      {cli::TempNameFor("out/other.wav", host, ended, 0), false},     // no output of this list
      {cli::TempNameFor("out/c.wav", host, ended, 0) + ".keep", false},
  };
  // out/b is made first because WriteText's ofstream does not create folders.
  RunCommand("mkdir -p " + root + "/out/b");
  for (const auto& [temp, removed] : temporaries) WriteText(root + "/" + temp, "partial");
  WriteText(root + "/list.txt", "src/a/x.wav\nsrc/b/x.wav\nsrc/c.au\n");
  const CommandResult result =
      Run("--from list.txt --keep-folders src --ext wav --resume --report r.jsonl -o out");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(Contains(result.output, "src/a/x.wav -> out/a/x.wav: skipped, the output exists"))
      << result.output;
  // Of the three inputs, a/x.wav is skipped and b/x.wav and c.au are converted.
  EXPECT_TRUE(Contains(result.output, "3 files: 2 converted, 1 skipped, 0 failed"))
      << result.output;
  EXPECT_EQ(FileText(root + "/out/a/x.wav"), "kept as it is");
  EXPECT_EQ(FileText(root + "/out/c.wav"), Alone("src/c.au"));
  // A removed file must be gone and reported. A kept file must still exist and go unmentioned.
  for (const auto& [temp, removed] : temporaries) {
    EXPECT_EQ(FileExists(root + "/" + temp), !removed) << temp;
    EXPECT_EQ(Contains(result.output, "removed " + temp + ", left by an ended process"), removed)
        << result.output;
  }
  const std::string report = FileText(root + "/r.jsonl");
  EXPECT_TRUE(Contains(report,
                       "{\"input\":\"src/a/x.wav\",\"output\":\"out/a/x.wav\","
                       "\"status\":\"skipped\",\"code\":\"0x00000000\","
                       "\"message\":\"the output exists\","))
      << report;
  // Once more: everything is there.
  const CommandResult again = Run("--from list.txt --keep-folders src --ext wav --resume -o out");
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(Contains(again.output, "3 files: 0 converted, 3 skipped, 0 failed")) << again.output;
}

TEST_F(CollectionCliTest, AReportMayGoInsideTheOutputFolderItMakes) {
  // new/out does not exist beforehand. The run must still succeed, with the report written inside
  // the folder it makes. With no --ext, c.au keeps its extension.
  const CommandResult result = Run("--report new/out/report.jsonl src/c.au -o new/out");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(FileExists(root + "/new/out/c.au"));
  EXPECT_TRUE(Contains(FileText(root + "/new/out/report.jsonl"), "\"status\":\"converted\""));
}

TEST_F(CollectionCliTest, TheReportHasALinePerInputThatJsonReaders) {
  // The octal escape \351 is the single byte 0xE9, which is not valid UTF-8 on its own.
  ASSERT_EQ(RunCommand("cd " + root + " && cp src/c.au \"src/caf$(printf '\\351').au\"").status, 0);
  WriteText(root + "/broken.wav", "not audio");
  WriteText(root + "/list.txt",
            "src/a/x.wav\nbroken.wav\nmissing.wav\nsrc/caf\xE9.au\nsrc/with space.wav\n");
  // This earlier line shows that the report is appended to, not replaced.
  WriteText(root + "/r.jsonl", "{\"earlier\":true}\n");
  RunCommand("mkdir -p " + root + "/out");
  const CommandResult result = Run("--from list.txt --ext wav -j 2 --report r.jsonl -o out");
  // Status 1 because broken.wav and missing.wav fail while the rest convert.
  EXPECT_EQ(result.status, 1) << result.output;
  const std::string report = FileText(root + "/r.jsonl");
  // rfind(..., 0) returning 0 means the report still starts with the earlier line.
  EXPECT_EQ(report.rfind("{\"earlier\":true}\n", 0), 0u) << "appended, not replaced";
  // Python reads every line, and the bytes of the names come back.
  const CommandResult parsed = RunCommand(
      "python3 -c 'import json,sys\n"
      "for line in open(sys.argv[1], encoding=\"utf-8\", errors=\"surrogateescape\"):\n"
      "  e = json.loads(line)\n"
      "  if \"input\" in e:\n"
      "    print(e[\"input\"].encode(\"utf-8\", \"surrogateescape\").hex(), e[\"status\"], "
      "e[\"code\"], e[\"frames\"], e[\"host\"] != \"\", e[\"seconds\"] >= 0)' " +
      root + "/r.jsonl | sort");
  ASSERT_EQ(parsed.status, 0) << parsed.output;
  // Each byte becomes two lowercase hex digits. digits holds those two plus the terminating NUL
  // that snprintf writes.
  auto hex = [](const std::string& text) {
    std::string out;
    char digits[3];
    for (unsigned char c : text) {
      std::snprintf(digits, sizeof digits, "%02x", c);
      out += digits;
    }
    return out;
  };
  // The frames follow from the fixture's inputs: 44100 × 0.3 = 13230, 8000 × 0.25 = 2000 and 22050
  // × 0.1 = 2205. The failure codes match CliTest's unsupported-format and couldn't-open messages.
  const std::vector<std::string> lines = {
      hex("broken.wav") + " failed 0x8004020A None True True",
      hex("missing.wav") + " failed 0x80040203 None True True",
      hex("src/a/x.wav") + " converted 0x00000000 13230 True True",
      hex("src/caf\xE9.au") + " converted 0x00000000 2000 True True",
      hex("src/with space.wav") + " converted 0x00000000 2205 True True",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  // The expected lines pass through the same sort, so both sides share one collation.
  EXPECT_EQ(parsed.output, CommandOutput("printf '" + expected + "' | sort")) << report;
  EXPECT_TRUE(Contains(report, "\"input\":\"src/caf\\udce9.au\"")) << report;
}

}  // namespace
}  // namespace audio::test
