#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace audio::cli {

const char kUsage[] =
    "Usage:\n"
    "  audioconv INPUT OUTPUT [options]   convert INPUT to OUTPUT\n"
    "  audioconv --info INPUT             show what the reader finds in INPUT\n"
    "  audioconv --formats                list the registered formats\n"
    "  audioconv --help                   show this text\n"
    "\n"
    "The output format is chosen by the extension of OUTPUT (wav, au, mp3, mp2);\n"
    "the input format by its name and content. Without options the channel\n"
    "count and the sample rate of the input are kept and the writer's default\n"
    "sample format is used (PCM 16-bit for WAV and AU).\n"
    "\n"
    "Options:\n"
    "  --to pcm16|au|mp3   run the library's export of that name instead:\n"
    "                      pcm16: 16-bit PCM, 22050 Hz, mono;\n"
    "                      au:    mu-law, 8000 Hz, mono;\n"
    "                      mp3:   MP3 at --kbps, 22050 Hz, mono\n"
    "  --kbps N            bit rate in kbit/s for --to mp3 (default 128)\n"
    "  --format NAME       sub-format of the writer, e.g. \"PCM 24-bit\",\n"
    "                      \"Float 32-bit\", \"mu-Law\", \"A-Law\", \"128 kbit/s\"\n"
    "  --channels N        channel count of the output (0 keeps the input's)\n"
    "  --rate HZ           sample rate of the output (0 keeps the input's)\n"
    "  --quantizer MODE    float-to-integer conversion: 0 rounding, 1 dither\n"
    "                      (default), 2 noise shaping, 3-5 shaped dither with\n"
    "                      64/128/256 taps, 6 truncation, 7 error feedback\n"
    "\n"
    "On failure the path concerned, the library's message and the result code\n"
    "are printed and the exit status is 1. Usage errors exit with status 2.\n";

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
  int positional = 0;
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
    if (arg == "--help" || arg == "-h") {
      options->action = Action::kHelp;
      return true;
    } else if (arg == "--formats") {
      options->action = Action::kListFormats;
    } else if (arg == "--info") {
      const char* path = value("an input file");
      if (path == nullptr) return false;
      options->action = Action::kInfo;
      options->input = path;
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
    } else if (arg == "--kbps" || arg == "--channels" || arg == "--rate" || arg == "--quantizer") {
      const char* text = value("a number");
      if (text == nullptr) return false;
      const long high = arg == "--rate" ? 1000000 : arg == "--channels" ? 1000 : 100000;
      const long low = arg == "--quantizer" ? -1000 : 0;
      if (!ParseNumber(text, low, high, &number)) {
        *error = arg + " takes a number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + text;
        return false;
      }
      if (arg == "--kbps") options->kbps = static_cast<int>(number);
      if (arg == "--channels") options->channels = static_cast<int>(number);
      if (arg == "--rate") options->rate = number;
      if (arg == "--quantizer") {
        options->quantizer = static_cast<int>(number);
        options->quantizerSet = true;
      }
    } else if (arg == "--format") {
      const char* name = value("a sub-format name");
      if (name == nullptr) return false;
      options->format = name;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      *error = "unknown option " + arg;
      return false;
    } else if (positional == 0) {
      options->input = arg;
      ++positional;
    } else if (positional == 1) {
      options->output = arg;
      ++positional;
    } else {
      *error = "too many file names: " + arg;
      return false;
    }
  }
  if (options->action == Action::kListFormats || options->action == Action::kInfo) return true;
  if (positional != 2) {
    *error = "an input and an output file are needed";
    return false;
  }
  if (options->action == Action::kExport &&
      (!options->format.empty() || options->channels != 0 || options->rate != 0)) {
    *error = "--to fixes the output format; --format, --channels and --rate do not apply";
    return false;
  }
  return true;
}

}  // namespace audio::cli
