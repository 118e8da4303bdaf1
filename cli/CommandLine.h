// The options of the audioconv command line.
#pragma once

#include <string>
#include <vector>

#include "cli/Shard.h"

namespace audio {
struct SubFormat;
}  // namespace audio

namespace audio::cli {

enum class Action { kConvert, kExport, kListFormats, kInfo, kHelp, kVersion };
enum class Verbosity { kQuiet, kNormal, kVerbose };
enum class ProgressMode { kAuto, kOn, kOff };

struct Options {
  Action action = Action::kConvert;
  std::vector<std::string> inputs;
  std::string output;      // one conversion: the output file
  std::string outputDir;   // many: the folder the outputs go to
  std::string extension;   // many: the outputs' extension; empty keeps the input's
  int jobs = 0;            // conversions at once; 0: one per core
  std::string exportName;  // pcm16, au or mp3 with --to
  int kbps = 128;
  bool kbpsSet = false;
  std::string format;  // sub-format name; empty: the writer's default
  std::string writer;  // text of the writer's description; empty: by --format or extension
  // Resolved per output from --writer and --format: the registry index of
  // the writer, or -1 for the one the extension selects, and the writer's
  // entry of the sub-format (null: its default).
  int writerIndex = -1;
  const SubFormat* subFormat = nullptr;
  // Cores one conversion may keep busy; 0: every core.
  int threadBudget = 0;
  int channels = 0;  // 0 keeps the input's
  long rate = 0;     // 0 keeps the input's
  // --quantizer, given to each conversion; without it a conversion gets the
  // library's current mode.
  bool quantizerSet = false;
  int quantizer = 1;
  bool noClobber = false;
  // Outputs are not flushed to stable storage before they take their names.
  bool noSync = false;
  // Outputs carry none of the input's text tags.
  bool noTags = false;
  bool json = false;
  Verbosity verbosity = Verbosity::kNormal;
  ProgressMode progress = ProgressMode::kAuto;
  // A collection with -o: inputs from lists, the folders kept below a root,
  // one share of the list, a rerun that skips what exists, a record.
  struct InputListFile {
    std::string path;  // "-": the standard input
    bool nulSeparated = false;
  };
  std::vector<InputListFile> inputLists;
  std::string keepFoldersRoot;
  Shard shard;
  bool resume = false;
  std::string reportPath;

  bool batch() const { return !outputDir.empty(); }
};

// Parses argv; on failure returns false and sets `error`.
bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error);

// The text --help prints: the forms, the options, what happens on failure.
std::string UsageText();
// What a usage error prints after its message.
extern const char kTryHelp[];

}  // namespace audio::cli
