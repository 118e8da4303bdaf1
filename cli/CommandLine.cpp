/*
 * Turns argv into Options in one pass and then checks the combinations the chosen action allows.
 * Options found in the option table are handled under their long names, and each one that takes a
 * value consumes the next argument. --help and --version end parsing at once. Every other setting
 * is only recorded, and after the loop the positional names are given out as inputs and an output
 * according to the mode: formats listing, info, a batch into -o DIR, or a single conversion.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "api/LibraryRegistry.h"
#include "cli/OptionTable.h"
#include "core/FormatRegistry.h"

namespace audio::cli {

// The help text is split in two so that the generated option table can sit between the parts, as
// UsageText joins them.
const char kUsageStart[] =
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
    "count, the sample rate and the quality of the input are kept: WAV and AU\n"
    "output keeps the input's sample format (24-bit stays 24-bit, float stays\n"
    "float; decoded MPEG audio becomes PCM 16-bit), and MP3 or MP2 input written\n"
    "as MP3 or MP2 gets the lowest constant bit rate the writers list at or\n"
    "above its own (its average if it varies), else the highest. Re-encoding a\n"
    "lossy file still loses some quality. When an output cannot keep its input's\n"
    "quality, one note says so; --format chooses. A conversion that keeps the\n"
    "rate and the channels and stores integers at least as wide as the input's\n"
    "copies the samples exactly.\n"
    "\n"
    "An input that holds fewer frames than its header announces (a file cut\n"
    "short) is converted as far as it goes, with a warning that gives both\n"
    "lengths.\n"
    "\n"
    "INPUT - reads the standard input (into a temporary file first, removed\n"
    "afterwards), also with --info. OUTPUT - writes the standard output, of the\n"
    "type --ext EXT or --to names, without going back: WAV and AU with their\n"
    "sizes left open (readers read to the end), MP3 without the Xing/LAME header\n"
    "(no gapless length), and messages go to stderr. A writer that must go back\n"
    "to complete its file is refused with exit status 2.\n"
    "\n";

const char kUsageEnd[] =
    "\n"
    "An output is written to a temporary file beside it and takes the output's\n"
    "name only when it is complete: a failed or interrupted conversion leaves\n"
    "no file and an existing file of that name as it was. With -o every output\n"
    "name is worked out before anything is written: when an output is one of\n"
    "the inputs, or two inputs would give the same output, nothing is converted.\n"
    "\n"
    "On a rerun with --resume an output that exists is complete, since outputs\n"
    "appear only whole. With --report each line holds input, output, status\n"
    "(converted, skipped, failed), code, message, seconds, frames and host, and\n"
    "for an input cut short a \"warning\" with the announced and found lengths.\n"
    "\n"
    "On failure the path concerned, the library's message, the result code and\n"
    "the reason where one is known are printed and the exit status is 1. Usage\n"
    "errors (and a refused batch) exit with status 2.\n";

std::string UsageText() {
  return kUsageStart + OptionsHelp() + kUsageEnd;
}

const char kTryHelp[] = "Try 'audioconv --help' for more information.\n";

namespace {

// The whole text must be one decimal number in [low, high]. errno is cleared so that a value
// beyond long's range is caught. "" fails on end == text, and "12x" fails on the trailing
// character.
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
    // Short names are taken as their long ones, so that each option is
    // handled in one place below.
    const CommandLineOption* option = optionsEnded ? nullptr : FindOption(argv[i]);
    const std::string typed = argv[i];
    // After "--" no lookup is made, so an argument such as "-x" is taken as a file name.
    const std::string arg = option != nullptr ? option->longName : typed;
    // Advances i past the value it returns and returns nullptr with the error set when no argument
    // is left. An empty value is still returned, so options that need text check for emptiness
    // themselves.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        *error = typed + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    long number = 0;
    if (optionsEnded) {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      options->action = Action::kHelp;
      // Returns before the remaining arguments are read, so even invalid ones after --help go
      // unreported.
      return true;
    } else if (arg == "--version") {
      options->action = Action::kVersion;
      return true;
    } else if (arg == "--formats") {
      // Does not return; the positional names are refused after the loop.
      options->action = Action::kListFormats;
    } else if (arg == "--info") {
      options->action = Action::kInfo;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "--quiet") {
      options->verbosity = Verbosity::kQuiet;
    } else if (arg == "--verbose") {
      options->verbosity = Verbosity::kVerbose;
    } else if (arg == "--progress") {
      options->progress = ProgressMode::kOn;
    } else if (arg == "--no-progress") {
      options->progress = ProgressMode::kOff;
    } else if (arg == "--no-clobber") {
      options->noClobber = true;
    } else if (arg == "--no-sync") {
      options->noSync = true;
    } else if (arg == "--no-tags") {
      options->noTags = true;
    } else if (arg == "--output-dir") {
      const char* dir = value("a folder");
      if (dir == nullptr) return false;
      options->outputDir = dir;
      if (options->outputDir.empty()) {
        *error = typed + " needs a folder";
        return false;
      }
    } else if (arg == "--ext") {
      const char* ext = value("an extension");
      if (ext == nullptr) return false;
      // One leading dot is dropped, so ".wav" becomes "wav", while "." becomes empty and is
      // refused below.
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
      // --to switches the action to export, which the checks after the loop rely on.
      options->action = Action::kExport;
    } else if (arg == "--kbps" || arg == "--channels" || arg == "--rate" || arg == "--quantizer" ||
               arg == "--jobs" || arg == "--threads") {
      const char* text = value("a number");
      if (text == nullptr) return false;
      // Counts of conversions or cores: from 1.
      const bool jobs = arg == "--jobs" || arg == "--threads";
      // Upper bounds per option. --jobs and --threads start at 1 and the rest at 0, so "--jobs 0"
      // and "--quantizer 8" are refused.
      const long high = arg == "--rate"        ? 1000000
                        : arg == "--channels"  ? 1000
                        : arg == "--quantizer" ? 7
                        : jobs                 ? 64
                                               : 100000;
      const long low = jobs ? 1 : 0;
      if (!ParseNumber(text, low, high, &number)) {
        *error = typed + " takes a number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + text;
        return false;
      }
      // The kbpsSet and quantizerSet flags record that the option was given, since 0 is an
      // accepted value for both.
      if (arg == "--kbps") {
        options->kbps = static_cast<int>(number);
        options->kbpsSet = true;
      }
      if (arg == "--channels") options->channels = static_cast<int>(number);
      if (arg == "--rate") options->rate = number;
      if (arg == "--jobs") options->jobs = static_cast<int>(number);
      if (arg == "--threads") options->threadBudget = static_cast<int>(number);
      if (arg == "--quantizer") {
        options->quantizer = static_cast<int>(number);
        options->quantizerSet = true;
      }
    } else if (arg == "--from" || arg == "--from0") {
      const char* list = value("a list file (- for the standard input)");
      if (list == nullptr) return false;
      // Lists are kept in the order given, and --from0 marks a list separated by NUL characters.
      options->inputLists.push_back({list, arg == "--from0"});
    } else if (arg == "--keep-folders") {
      const char* root = value("a folder");
      if (root == nullptr) return false;
      options->keepFoldersRoot = root;
      if (options->keepFoldersRoot.empty()) {
        *error = typed + " needs a folder";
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
        *error = typed + " needs a file";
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
        *error = typed + " needs part of a writer's description";
        return false;
      }
    } else if (option != nullptr) {
      *error = "option " + arg + " is listed but not handled";
      // Reached only by an option that the table lists but no branch above handles.
      return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      *error = "unknown option " + typed;
      return false;
    } else {
      // Reached by any argument that does not start with '-' and by a lone "-", which stands for
      // the standard input or output.
      positional.push_back(arg);
    }
  }
  // Checked after the loop so that --json may come before or after --info.
  if (options->json && options->action != Action::kInfo) {
    *error = "--json applies only with --info";
    return false;
  }
  if (options->action == Action::kListFormats) {
    if (!positional.empty()) {
      *error = "--formats takes no file names, not " + positional.front();
      return false;
    }
    return true;
  }
  if (options->action == Action::kInfo) {
    if (positional.empty()) {
      *error = "--info needs an input file";
      return false;
    }
    // The standard input can be consumed only once, so a second "-" is refused.
    if (std::count(positional.begin(), positional.end(), "-") > 1) {
      *error = "- (the standard input) can be read only once";
      return false;
    }
    options->inputs = positional;
    return true;
  }
  // Names the first collection-only option that was given, in this fixed order, purely for the
  // error message. A shard count other than 1 counts as given.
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
    // A batch may take all its inputs from --from lists and have no positional names.
    if (positional.empty() && options->inputLists.empty()) {
      *error = "-o needs at least one input file";
      return false;
    }
    options->inputs = positional;
  } else {
    // More than two names is tested first so that the message names the first extra one.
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
  // A "-" output has no name to take its type from.
  const bool toStream = !options->batch() && options->output == "-";
  if (toStream && options->extension.empty() && options->action != Action::kExport) {
    *error = "the output - (the standard output) needs --ext EXT or --to to say its type";
    return false;
  }
  if (toStream && !options->extension.empty() && options->action == Action::kExport) {
    *error = "--to fixes the type of the output -; --ext does not apply";
    return false;
  }
  const bool fromStream = !options->batch() && options->inputs.front() == "-";
  // --ext is accepted only where no output name exists to give the type: a batch, an output "-",
  // or an input "-".
  if (!options->extension.empty() && !options->batch() && !toStream && !fromStream) {
    *error = "--ext applies only with -o DIR or the input or output -";
    return false;
  }
  // With a named output its extension chooses the writer; --ext may only
  // agree with it.
  if (!options->extension.empty() && fromStream && !toStream &&
      CompareNoCase(PathExtension(options->output.c_str()), options->extension.c_str()) != 0) {
    *error = "--ext " + options->extension + " and the output " + options->output +
             " name different types";
    return false;
  }
  for (const std::string& input : options->inputs) {
    // The standard input is read into one temporary file for a single conversion and is refused in
    // a batch.
    if (options->batch() && input == "-") {
      *error = "- (the standard input) is an input of one conversion, not of -o DIR";
      return false;
    }
  }
  // The registry is asked with a dummy file name built from the extension, and a negative result
  // means that no writer takes it.
  if (!options->extension.empty() &&
      LibraryRegistry().FindWriterByExtension(("x." + options->extension).c_str()) < 0) {
    *error = "--ext " + options->extension + ": no writer writes that extension";
    return false;
  }
  // Since --jobs starts at 1, a nonzero value means -j was given.
  if (options->jobs != 0 && !options->batch()) {
    *error = "-j applies only with -o DIR (one conversion runs alone)";
    return false;
  }
  if (options->kbpsSet && options->action == Action::kExport && options->exportName != "mp3") {
    *error = "--kbps applies to MP3 and MP2 output, not to --to " + options->exportName;
    return false;
  }
  if (options->action == Action::kExport && options->noTags) {
    *error = "--no-tags does not apply to --to: the library's exports write what they always wrote";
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
  // An export fixes its own format, so every option that would change the format is refused with
  // it.
  if (options->action == Action::kExport && (!options->format.empty() || !options->writer.empty() ||
                                             options->channels != 0 || options->rate != 0)) {
    *error = "--to fixes the output format; --format, --writer, --channels and --rate do not apply";
    return false;
  }
  return true;
}

}  // namespace audio::cli
