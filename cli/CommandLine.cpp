#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace audio::cli {

const char kUsage[] =
    "Usage:\n"
    "  audioconv [options] INPUT OUTPUT       convert INPUT to OUTPUT\n"
    "  audioconv [options] INPUT... -o DIR    convert each INPUT into the folder DIR\n"
    "  audioconv [options] --from LIST -o DIR convert the inputs LIST names\n"
    "  audioconv --info [--json] INPUT...     show what the reader finds in each INPUT\n"
    "  audioconv --formats                    list the registered formats\n"
    "  audioconv --version                    show the library's version\n"
    "  audioconv --help                       show this text\n"
    "\n"
    "The output format is chosen by the extension of OUTPUT (wav, au, mp3, mp2);\n"
    "the input format by its name and content. Without options the channel\n"
    "count and the sample rate of the input are kept and the writer's default\n"
    "sample format is used (PCM 16-bit for WAV and AU). A conversion that keeps\n"
    "the rate and the channels and stores integers at least as wide as the\n"
    "input's copies the samples exactly.\n"
    "\n"
    "Options:\n"
    "  --to pcm16|au|mp3   run the library's export of that name instead:\n"
    "                      pcm16: 16-bit PCM, 22050 Hz, mono;\n"
    "                      au:    mu-law, 8000 Hz, mono;\n"
    "                      mp3:   MP3 at --kbps, 22050 Hz, mono\n"
    "  --kbps N            bit rate in kbit/s: of --to mp3 (default 128), or of\n"
    "                      MP3 and MP2 output (the sub-format \"N kbit/s\")\n"
    "  --format NAME       sub-format of the writer, e.g. \"PCM 24-bit\",\n"
    "                      \"Float 32-bit\", \"mu-Law\", \"A-Law\", \"128 kbit/s\",\n"
    "                      \"Quality level 2\" (letter case does not matter); the\n"
    "                      first writer of the output's type that lists NAME in\n"
    "                      --formats writes it\n"
    "  --writer TEXT       the writer of the output's type whose description\n"
    "                      holds TEXT (letter case does not matter), e.g.\n"
    "                      --writer \"Constant Bit Rate\" --format \"192 kbit/s\"\n"
    "  --channels N        channel count of the output (0 keeps the input's)\n"
    "  --rate HZ           sample rate of the output (0 keeps the input's)\n"
    "  --quantizer MODE    float-to-integer conversion: 0 rounding, 1 dither\n"
    "                      (default), 2 noise shaping, 3-5 shaped dither with\n"
    "                      64/128/256 taps, 6 truncation, 7 error feedback\n"
    "  -o, --output-dir DIR  convert every INPUT into DIR (made if missing)\n"
    "  --ext EXT           extension of the outputs in DIR (default: the input's)\n"
    "  -j, --jobs N        conversions at once with -o (default: one per core)\n"
    "  --threads N         cores one conversion may keep busy (default: all of\n"
    "                      them, shared out among the -j conversions of a batch)\n"
    "  -n, --no-clobber    never replace an existing output; such a file is\n"
    "                      skipped, not a failure\n"
    "  --no-sync           do not flush each output to disk before it takes its\n"
    "                      name: faster, but a crash or power loss may leave a\n"
    "                      file reported written incomplete\n"
    "  --from FILE         with -o: also convert the inputs listed in FILE, one\n"
    "                      per line, names as they are (\"-\": standard input)\n"
    "  --from0 FILE        the same with NUL-separated names (find -print0)\n"
    "  --keep-folders ROOT with -o: an output keeps the input's folders below\n"
    "                      ROOT (DIR/a/b.wav for ROOT/a/b.wav); made if missing\n"
    "  --shard K/N         with -o: convert only inputs K, K+N, K+2N, ... of the\n"
    "                      list (1 <= K <= N): N nodes share one list\n"
    "  --resume            with -o: skip an input whose output exists, remove\n"
    "                      temporary files that ended processes of this host left\n"
    "  --report FILE       with -o: append a JSON line per input to FILE\n"
    "  --json              with --info: one JSON object per file, in a list\n"
    "  --progress          always show the progress line\n"
    "  --no-progress       never show it (by default it shows on a terminal\n"
    "                      once a conversion takes longer than a second)\n"
    "  -q, --quiet         print errors only\n"
    "  -v, --verbose       also print the chain that runs, one line per stage,\n"
    "                      and the threads it uses\n"
    "\n"
    "An output is written to a temporary file beside it and takes the output's\n"
    "name only when it is complete: a failed or interrupted conversion leaves\n"
    "no file and an existing file of that name as it was. With -o every output\n"
    "name is worked out before anything is written: when an output is one of\n"
    "the inputs, or two inputs would give the same output, nothing is converted.\n"
    "\n"
    "On a rerun with --resume an output that exists is complete, since outputs\n"
    "appear only whole. With --report each line holds input, output, status\n"
    "(converted, skipped, failed), code, message, seconds, frames and host.\n"
    "\n"
    "On failure the path concerned, the library's message, the result code and\n"
    "the reason where one is known are printed and the exit status is 1. Usage\n"
    "errors (and a refused batch) exit with status 2.\n";

const char kTryHelp[] = "Try 'audioconv --help' for more information.\n";

namespace {

bool ParseNumber(const char* text, long low, long high, long* value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        *error = arg + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    long number = 0;
    if (optionsEnded) {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      options->action = Action::kHelp;
      return true;
    } else if (arg == "--version") {
      options->action = Action::kVersion;
      return true;
    } else if (arg == "--formats") {
      options->action = Action::kListFormats;
    } else if (arg == "--info") {
      options->action = Action::kInfo;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options->verbosity = Verbosity::kQuiet;
    } else if (arg == "-v" || arg == "--verbose") {
      options->verbosity = Verbosity::kVerbose;
    } else if (arg == "--progress") {
      options->progress = ProgressMode::kOn;
    } else if (arg == "--no-progress") {
      options->progress = ProgressMode::kOff;
    } else if (arg == "-n" || arg == "--no-clobber") {
      options->noClobber = true;
    } else if (arg == "--no-sync") {
      options->noSync = true;
    } else if (arg == "-o" || arg == "--output-dir") {
      const char* dir = value("a folder");
      if (dir == nullptr) return false;
      options->outputDir = dir;
      if (options->outputDir.empty()) {
        *error = arg + " needs a folder";
        return false;
      }
    } else if (arg == "--ext") {
      const char* ext = value("an extension");
      if (ext == nullptr) return false;
      options->extension = ext[0] == '.' ? ext + 1 : ext;
      if (options->extension.empty() ||
          options->extension.find_first_of("/\\") != std::string::npos) {
        *error = "--ext takes an extension such as wav, not " + std::string(ext);
        return false;
      }
    } else if (arg == "--to") {
      const char* name = value("pcm16, au or mp3");
      if (name == nullptr) return false;
      options->exportName = name;
      if (options->exportName != "pcm16" && options->exportName != "au" &&
          options->exportName != "mp3") {
        *error = "--to takes pcm16, au or mp3, not " + options->exportName;
        return false;
      }
      options->action = Action::kExport;
    } else if (arg == "--kbps" || arg == "--channels" || arg == "--rate" || arg == "--quantizer" ||
               arg == "-j" || arg == "--jobs" || arg == "--threads") {
      const char* text = value("a number");
      if (text == nullptr) return false;
      // Counts of conversions or cores: from 1.
      const bool jobs = arg == "-j" || arg == "--jobs" || arg == "--threads";
      const long high = arg == "--rate" ? 1000000 : arg == "--channels" ? 1000 : jobs ? 64 : 100000;
      const long low = arg == "--quantizer" ? -1000 : jobs ? 1 : 0;
      if (!ParseNumber(text, low, high, &number)) {
        *error = arg + " takes a number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + text;
        return false;
      }
      if (arg == "--kbps") {
        options->kbps = static_cast<int>(number);
        options->kbpsSet = true;
      }
      if (arg == "--channels") options->channels = static_cast<int>(number);
      if (arg == "--rate") options->rate = number;
      if (arg == "-j" || arg == "--jobs") options->jobs = static_cast<int>(number);
      if (arg == "--threads") options->threadBudget = static_cast<int>(number);
      if (arg == "--quantizer") {
        options->quantizer = static_cast<int>(number);
        options->quantizerSet = true;
      }
    } else if (arg == "--from" || arg == "--from0") {
      const char* list = value("a list file (- for the standard input)");
      if (list == nullptr) return false;
      options->inputLists.push_back({list, arg == "--from0"});
    } else if (arg == "--keep-folders") {
      const char* root = value("a folder");
      if (root == nullptr) return false;
      options->keepFoldersRoot = root;
      if (options->keepFoldersRoot.empty()) {
        *error = arg + " needs a folder";
        return false;
      }
    } else if (arg == "--shard") {
      const char* text = value("K/N");
      if (text == nullptr || !ParseShard(text, &options->shard, error)) return false;
    } else if (arg == "--resume") {
      options->resume = true;
    } else if (arg == "--report") {
      const char* report = value("a file");
      if (report == nullptr) return false;
      options->reportPath = report;
      if (options->reportPath.empty()) {
        *error = arg + " needs a file";
        return false;
      }
    } else if (arg == "--format") {
      const char* name = value("a sub-format name");
      if (name == nullptr) return false;
      options->format = name;
    } else if (arg == "--writer") {
      const char* text = value("part of a writer's description");
      if (text == nullptr) return false;
      options->writer = text;
      if (options->writer.empty()) {
        *error = arg + " needs part of a writer's description";
        return false;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      *error = "unknown option " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (options->action == Action::kListFormats) return true;
  if (options->action == Action::kInfo) {
    if (positional.empty()) {
      *error = "--info needs an input file";
      return false;
    }
    options->inputs = positional;
    return true;
  }
  const char* collectionOption =
      !options->inputLists.empty()
          ? (options->inputLists.front().nulSeparated ? "--from0" : "--from")
      : !options->keepFoldersRoot.empty() ? "--keep-folders"
      : options->shard.count != 1         ? "--shard"
      : options->resume                   ? "--resume"
      : !options->reportPath.empty()      ? "--report"
                                          : nullptr;
  if (collectionOption != nullptr && !options->batch()) {
    *error = std::string(collectionOption) + " applies only with -o DIR";
    return false;
  }
  if (options->batch()) {
    if (positional.empty() && options->inputLists.empty()) {
      *error = "-o needs at least one input file";
      return false;
    }
    options->inputs = positional;
  } else {
    if (positional.size() > 2) {
      *error = "too many file names: " + positional[2] + " (use -o DIR for many inputs)";
      return false;
    }
    if (positional.size() != 2) {
      *error = "an input and an output file are needed";
      return false;
    }
    options->inputs = {positional[0]};
    options->output = positional[1];
  }
  if (!options->extension.empty() && !options->batch()) {
    *error = "--ext applies only with -o DIR";
    return false;
  }
  if (options->jobs != 0 && !options->batch()) {
    *error = "-j applies only with -o DIR (one conversion runs alone)";
    return false;
  }
  if (options->kbpsSet && options->action == Action::kExport && options->exportName != "mp3") {
    *error = "--kbps applies to MP3 and MP2 output, not to --to " + options->exportName;
    return false;
  }
  if (options->action == Action::kExport && options->threadBudget != 0) {
    *error = "--threads does not apply to --to: the library's exports use every core";
    return false;
  }
  if (options->kbpsSet && !options->format.empty()) {
    *error = "--kbps and --format both choose the sub-format; give one of them";
    return false;
  }
  if (options->action == Action::kExport && (!options->format.empty() || !options->writer.empty() ||
                                             options->channels != 0 || options->rate != 0)) {
    *error = "--to fixes the output format; --format, --writer, --channels and --rate do not apply";
    return false;
  }
  return true;
}

}  // namespace audio::cli
