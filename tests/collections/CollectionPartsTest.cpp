// The pure parts of a collection batch: lists, shares, kept folders,
// temporary names, stale files and report lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Collection.h"
#include "cli/InputList.h"
#include "cli/Report.h"
#include "cli/Resume.h"
#include "cli/Shard.h"
#include "cli/TempName.h"
#include "cli/Text.h"

namespace audio::cli {
namespace {

using Names = std::vector<std::string>;

// SplitInputList cases. In line mode, lines that are empty or hold only blanks ("  ", "\t\r") are
// dropped, but a kept name keeps its own leading and trailing spaces and the \r of a CRLF line. In
// NUL mode a newline belongs to the name and a lone space is kept; only empty entries vanish.
TEST(InputListTest, SplitsLinesAndNulEntriesTakingNamesAsTheyAre) {
  // The NUL cases build their text with an explicit length, because a std::string made from a
  // plain literal would stop at the first NUL.
  const struct {
    std::string text;
    bool nul;
    Names names;
  } cases[] = {
      {"a.wav\nb.wav\n", false, {"a.wav", "b.wav"}},
      {"a.wav\nb.wav", false, {"a.wav", "b.wav"}},  // no line break at the end
      {"\n\na.wav\n  \n\t\r\n\nb.wav\n\n", false, {"a.wav", "b.wav"}},
      {" lead.wav\ntrail.wav \n*.wav\n", false, {" lead.wav", "trail.wav ", "*.wav"}},
      {"crlf.wav\r\n", false, {"crlf.wav\r"}},
      {std::string("a\nb.wav\0c.wav\0\0", 16), true, {"a\nb.wav", "c.wav"}},
      {std::string("x.wav\0 \0", 8), true, {"x.wav", " "}},
      {"", false, {}},
      {"", true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitInputList(c.text, c.nul), c.names) << c.text;
  }
}

// ReadInputList on a missing file returns false. Its error names the --from option, the list's
// path and the system's reason text, and the inputs already gathered are left as they were rather
// than cleared.
TEST(InputListTest, AMissingListNamesItselfAndTheReason) {
  Names inputs{"kept.wav"};
  std::string error;
  EXPECT_FALSE(ReadInputList("no-such-list.txt", false, &inputs, &error));
  EXPECT_EQ(error, "--from: cannot read the list no-such-list.txt: No such file or directory");
  EXPECT_EQ(inputs, Names{"kept.wav"});
}

// ParseShard accepts only "K/N" with plain decimal digits on both sides and 1 <= K <= N. It
// refuses signs, spaces, a doubled slash, trailing text, a missing side and a count too large to
// hold. Every refusal's message mentions --shard.
TEST(ShardTest, ParsesKOfNAndRefusesEverythingElse) {
  const struct {
    const char* text;
    size_t index, count;  // 0: refused
  } cases[] = {
      {"1/1", 1, 1},  {"2/3", 2, 3},  {"3/3", 3, 3},           {"10/100", 10, 100}, {"0/3", 0, 0},
      {"4/3", 0, 0},  {"1/0", 0, 0},  {"x/y", 0, 0},           {"1/3x", 0, 0},      {" 1/3", 0, 0},
      {"-1/3", 0, 0}, {"+1/3", 0, 0}, {"1//3", 0, 0},          {"13", 0, 0},        {"", 0, 0},
      {"1/", 0, 0},   {"/3", 0, 0},   {"1/99999999999", 0, 0},
  };
  for (const auto& c : cases) {
    Shard shard;
    std::string error;
    const bool parsed = ParseShard(c.text, &shard, &error);
    EXPECT_EQ(parsed, c.index != 0) << c.text;
    if (parsed) {
      EXPECT_EQ(shard.index, c.index) << c.text;
      EXPECT_EQ(shard.count, c.count) << c.text;
    } else {
      EXPECT_NE(error.find("--shard"), std::string::npos) << error;
    }
  }
}

// For every count N and list length, the N shares of ShareOf together must take each job exactly
// once. Share K holds the jobs at positions K-1, K-1+N, K-1+2N and so on, in list order. For
// example, N=3 and length 10 give share 2 the jobs 1, 4 and 7; lengths below N leave some shares
// empty.
TEST(ShardTest, TheSharesCoverTheListExactlyOnceInItsOrder) {
  for (size_t count : {1u, 2u, 3u, 7u}) {
    for (size_t length : {0u, 1u, 2u, 3u, 10u, 22u}) {
      std::vector<BatchJob> jobs;
      // Each job's input is its own position as text, so every entry of a share maps back to its
      // position through stoul.
      for (size_t i = 0; i < length; ++i) jobs.push_back({std::to_string(i), "o"});
      // seen counts how many shares took each position: a duplicate would show 2, an omission 0.
      std::vector<int> seen(length, 0);
      for (size_t k = 1; k <= count; ++k) {
        const std::vector<BatchJob> share = ShareOf(jobs, Shard{k, count});
        // expected starts at K-1 because shard indices count from 1 while positions count from 0.
        size_t expected = k - 1;
        for (const BatchJob& job : share) {
          EXPECT_EQ(job.input, std::to_string(expected));  // K, K+N, K+2N, ...
          expected += count;
          ++seen[std::stoul(job.input)];
        }
      }
      for (size_t i = 0; i < length; ++i) EXPECT_EQ(seen[i], 1) << i << " of " << length;
    }
  }
}

// With a root, CollectionOutputPath keeps the input's folders below the root under "out" and swaps
// in the extension, or keeps the input's when it is empty. Paths are normalised first
// ("./a//b/./c.wav" below "a" gives "out/b/c.au"), and relative inputs and roots resolve against
// "/work". Roots are compared by whole folder names, so "/data2" is not below "/data".
TEST(KeepFoldersTest, OutputsKeepTheFoldersBelowTheRootAndNeverLeaveTheFolder) {
  const struct {
    const char* input;
    const char* root;
    const char* extension;
    const char* output;  // null: refused
  } cases[] = {
      {"/data/a/x.mp3", "/data", "wav", "out/a/x.wav"},
      {"/data/b/x.mp3", "/data/", "wav", "out/b/x.wav"},
      {"/data/x.mp3", "/data", "", "out/x.mp3"},
      {"a/b/c.wav", ".", "", "out/a/b/c.wav"},
      {"./a//b/./c.wav", "a", "au", "out/b/c.au"},
      {"/work/a/c.wav", "a", "", "out/c.wav"},  // relative root from /work
      {"a/../b/c.wav", "b", "", "out/c.wav"},
      {"/data/a/../../etc/x.wav", "/data", "", nullptr},  // climbs out of the root
      {"/data/../data2/x.wav", "/data", "", nullptr},
      {"/data2/x.wav", "/data", "", nullptr},  // a name that merely starts like the root
      {"/data", "/data", "", nullptr},         // the root itself
      {"../x.wav", ".", "", nullptr},
      {"/other/x.wav", "/data", "", nullptr},
  };
  for (const auto& c : cases) {
    std::string output, error;
    // The arguments are the input, the output folder "out", the extension, the root and "/work" as
    // the working folder.
    const bool kept =
        CollectionOutputPath(c.input, "out", c.extension, c.root, "/work", &output, &error);
    EXPECT_EQ(kept, c.output != nullptr) << c.input << " below " << c.root;
    if (kept) {
      EXPECT_EQ(output, c.output) << c.input;
    } else {
      // A refusal names the option with its root and the input as given.
      EXPECT_EQ(error, "--keep-folders " + std::string(c.root) + ": the input " + c.input +
                           " does not lie below it");
    }
  }
  std::string output, error;
  ASSERT_TRUE(CollectionOutputPath("/data/a/x.mp3", "out", "wav", "", "/work", &output, &error));
  EXPECT_EQ(output, "out/x.wav");  // without a root: the file name alone
}

// TempNameFor places the temporary file beside its target as "." + stem + ".audioconv-" + host +
// "-" + process + "-" + attempt + extension. For example, "dir/song.wav", host "node-1", process
// 4242 and attempt 0 give "dir/.song.audioconv-node-1-4242-0.wav". A target without an extension
// loses the leading dot and stem, an empty host drops its part, and ParseTempName reads back the
// target's file name, the host and the process.
TEST(TempNameTest, CarriesTheHostAndTheProcessAndReadsBack) {
  const struct {
    const char* target;
    const char* host;
    unsigned process;
    int attempt;
    const char* temp;
    const char* targetName;  // as ParseTempName gives it back
  } cases[] = {
      {"dir/song.wav", "node-1", 4242, 0, "dir/.song.audioconv-node-1-4242-0.wav", "song.wav"},
      {"song.mp3", "n", 7, 3, ".song.audioconv-n-7-3.mp3", "song.mp3"},
      {"d/a.b.au", "h_x", 12, 1, "d/.a.b.audioconv-h_x-12-1.au", "a.b.au"},
      {"d/noext", "h", 9, 0, "d/audioconv-h-9-0", ""},
      {"d/song.wav", "", 55, 2, "d/.song.audioconv-55-2.wav", "song.wav"},
      {"d/.wav", "h", 5, 0, "d/..audioconv-h-5-0.wav", ".wav"},
      {"d/x.audioconv-h-1-2.wav", "h", 6, 0, "d/.x.audioconv-h-1-2.audioconv-h-6-0.wav",
       "x.audioconv-h-1-2.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TempNameFor(c.target, c.host, c.process, c.attempt), c.temp);
    // FileNameOf strips the folder, because ParseTempName is given bare names.
    const std::string name = FileNameOf(c.temp);
    TempNameParts parts;
    ASSERT_TRUE(ParseTempName(name, &parts)) << name;
    EXPECT_EQ(parts.target, c.targetName) << name;
    EXPECT_EQ(parts.host, c.host) << name;
    EXPECT_EQ(parts.process, c.process) << name;
  }
}

// ParseTempName refuses these names: plain names, a non-numeric, empty or zero process, a missing
// leading dot before a stem, a dot inside the host, text after the extension, the dotless form
// followed by an extension, a process too large to hold, and a marker with no fields.
TEST(TempNameTest, OtherNamesAreNotTemporaryFiles) {
  for (const char* name :
       {"song.wav", ".song.wav", ".song.audioconv-h-x-0.wav", ".song.audioconv-h-1-.wav",
        ".song.audioconv-h-0-1.wav", "song.audioconv-h-1-0.wav", ".song.audioconv-h.x-1-0.wav",
        ".song.audioconv-h-1-0.wav.part", "audioconv-h-1-0.wav",
        ".song.audioconv-h-99999999999-0.wav", ".song.audioconv-.wav"}) {
    TempNameParts parts;
    EXPECT_FALSE(ParseTempName(name, &parts)) << name;
  }
}

// Dots in a host name become underscores and a tag is cut to 32 characters. LocalHostTag is never
// empty and is already in tag form, so tagging it again changes nothing.
TEST(TempNameTest, HostTagsKeepLettersDigitsAndDashes) {
  EXPECT_EQ(HostTag("node-07"), "node-07");
  EXPECT_EQ(HostTag("node1.cluster.example"), "node1_cluster_example");
  EXPECT_EQ(HostTag(std::string(40, 'h')), std::string(32, 'h'));
  EXPECT_FALSE(LocalHostTag().empty());
  EXPECT_EQ(LocalHostTag(), HostTag(LocalHostTag()));
}

// A name counts as stale only when all of these hold: it parses as a temporary name, it carries
// this host's tag ("here"), the running predicate rejects its process, and its target is one of
// ours. The dotless form, which has no target name to compare, counts only when dotless is set.
TEST(ResumeTest, OnlyFilesOfEndedProcessesOfThisHostForOurTargetsAreStale) {
  const std::set<std::string> targets{"a.wav", "b.mp3"};
  // Only process 100 counts as running, so 200 stands for a process that has ended.
  const auto running = [](unsigned process) { return process == 100; };
  const struct {
    const char* name;
    bool dotless;
    bool stale;
  } cases[] = {
      {".a.audioconv-here-200-0.wav", false, true},
      {".b.audioconv-here-200-3.mp3", false, true},
      {".a.audioconv-here-100-0.wav", false, false},   // its process runs
      {".a.audioconv-there-200-0.wav", false, false},  // another host's
      {".c.audioconv-here-200-0.wav", false, false},   // not a target of ours
      {".a.audioconv-here-200-0.mp3", false, false},   // a.mp3 is not ours either
      {"audioconv-here-200-0", true, true},
      {"audioconv-here-200-0", false, false},
      {".a.audioconv-200-0.wav", false, false},  // written where the host was not known
      {"a.wav", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStaleTemporary(c.name, targets, c.dotless, "here", running), c.stale) << c.name;
  }
  // A name written without a host stays untouched even when this host's own tag is empty too.
  EXPECT_FALSE(IsStaleTemporary(".a.audioconv-200-0.wav", targets, false, "", running));
}

// The first two checks cover a process of this user and one that may belong to another user.
TEST(ResumeTest, ProcessesThatRunAreSeen) {
  EXPECT_TRUE(ProcessIsRunning(static_cast<unsigned>(::getpid())));
  EXPECT_TRUE(ProcessIsRunning(1));             // init, of another user or not
  EXPECT_FALSE(ProcessIsRunning(0x7FFFFFF0u));  // beyond any pid Linux hands out
}

TEST(ReportTest, FileNamesThatAreNotUtf8KeepTheirBytesAsEscapes) {
  const struct {
    std::string bytes;
    const char* json;
  } cases[] = {
      {"plain.wav", "\"plain.wav\""},
      {"Gr\xC3\xBC\xC3\x9F"
       "e.wav",
       "\"Gr\xC3\xBC\xC3\x9F"
       "e.wav\""},
      {"caf\xE9.wav", "\"caf\\udce9.wav\""},                     // Latin-1
      {"\xF0\x9F\x8E\xB5.mp3", "\"\xF0\x9F\x8E\xB5.mp3\""},      // a four-byte character
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},                        // overlong
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},             // a surrogate
      {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // past U+10FFFF
      {"\xE2\x82", "\"\\udce2\\udc82\""},                        // cut short
      {"a\"b\\c\nd\te\x01\x7F", "\"a\\\"b\\\\c\\nd\\te\\u0001\x7F\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonBytesString(c.bytes), c.json) << c.bytes;
}

// ReportLine writes one JSON object ending in "\n", with fields in the order input, output,
// status, code, message, seconds, frames, host. The code appears as eight hex digits, seconds are
// rounded to three decimals (1.23456 gives 1.235), and frames is null once framesKnown is false.
TEST(ReportTest, ALineHoldsEveryFieldOnOneLine) {
  ReportEntry entry;
  entry.input = "in/a.mp3";
  entry.output = "out/a.wav";
  entry.status = "converted";
  entry.code = kOk;
  entry.message = "ok";
  entry.seconds = 1.23456;
  entry.frames = 44100;
  entry.framesKnown = true;
  EXPECT_EQ(ReportLine(entry, "node-1"),
            "{\"input\":\"in/a.mp3\",\"output\":\"out/a.wav\",\"status\":\"converted\","
            "\"code\":\"0x00000000\",\"message\":\"ok\",\"seconds\":1.235,\"frames\":44100,"
            "\"host\":\"node-1\"}\n");
  // The same entry is reused as a failure, so only status, code, message and the frames flag
  // differ.
  entry.status = "failed";
  entry.code = kCantOpenFile;
  entry.message = "Couldn't open file (0x80040203): No such file or directory";
  entry.framesKnown = false;
  EXPECT_EQ(ReportLine(entry, "h"),
            "{\"input\":\"in/a.mp3\",\"output\":\"out/a.wav\",\"status\":\"failed\","
            "\"code\":\"0x80040203\",\"message\":\"Couldn't open file (0x80040203): No such file "
            "or directory\",\"seconds\":1.235,\"frames\":null,\"host\":\"h\"}\n");
}

// The file is read in binary mode so that its bytes compare exactly.
std::string WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Another process holds the report's lock while it writes two lines: the
// line appended meanwhile waits and comes after both, never between them.
// (Without the lock it would come between them unless this process were
// slower than the other's pause.)
TEST(ReportFileTest, AnAppendWaitsForTheLockOfAnotherProcess) {
  // The report is removed first because both writers append, and a leftover file would come before
  // the expected text.
  const std::string path = "locked-report.jsonl";
  ::unlink(path.c_str());
  // The child writes one byte into this pipe once it holds the lock and has written "first", so
  // the parent opens the report only while the lock is held.
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The zeroed flock leaves start and length at 0, which locks the whole file; F_SETLKW waits
    // for the lock, and any failure ends the child with status 1.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) ::_exit(1);
    // ok collects every write's success, so the parent can tell from the exit status whether all
    // bytes went out.
    bool ok = ::write(fd, "first\n", 6) == 6;
    ok = ::write(locked[1], "L", 1) == 1 && ok;
    ::usleep(300000);
    // "second" follows a 300 ms pause during which the parent's Append is already waiting on the
    // lock.
    ok = ::write(fd, "second\n", 7) == 7 && ok;
    // The lock is released before _exit, which leaves the forked copy without running exit
    // handlers or flushing inherited buffers.
    lock.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &lock);
    ::_exit(ok ? 0 : 1);
  }
  char signal = 0;
  // This read blocks until the child holds the lock.
  ASSERT_EQ(::read(locked[0], &signal, 1), 1);
  ReportFile report;
  std::string error;
  ASSERT_TRUE(report.Open(path, &error)) << error;
  // Append has to block until the child unlocks, so "third" lands after "second".
  EXPECT_TRUE(report.Append("third\n", &error)) << error;
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(WholeFile(path), "first\nsecond\nthird\n");
  ::close(locked[0]);
  ::close(locked[1]);
}

// Many processes appending long lines to one report: every line arrives
// whole.
TEST(ReportFileTest, LinesOfManyProcessesArriveWhole) {
  // Four processes each append 50 lines made of 20000 copies of their own letter ('a' + p). The
  // file must then hold exactly 200 lines, each 20000 bytes of a single letter.
  const std::string path = "shared-report.jsonl";
  ::unlink(path.c_str());
  constexpr int kProcesses = 4, kLines = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ReportFile report;
      std::string error;
      if (!report.Open(path, &error)) ::_exit(1);
      for (int i = 0; i < kLines; ++i) {
        // 20 kB, more than one pipe buffer or page.
        const std::string line = std::string(20000, static_cast<char>('a' + p)) + "\n";
        if (!report.Append(line, &error)) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(WholeFile(path));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.size(), 20000u);
    // find_first_not_of(line[0]) returning npos means the whole line is one letter; bytes of two
    // processes mixed in one line would fail here.
    EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count;
  }
  EXPECT_EQ(count, kProcesses * kLines);
}

}  // namespace
}  // namespace audio::cli
