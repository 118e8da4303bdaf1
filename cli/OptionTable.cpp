/*
 * Keeps the command line's options in one table that ends with an entry whose names are null, and
 * both the lookup and the usage text walk it until that entry. FindOption compares a name exactly
 * against each entry's long and short name. OptionsHelp lays out each entry's names and argument,
 * then its help lines, in a fixed column.
 */
#include "cli/OptionTable.h"

namespace audio::cli {

// Table order is the order of the usage text. A new entry must go before the terminating one,
// where both loops stop. Help lines are separated by '\n', and a final '\n' adds no blank line.
const CommandLineOption kOptions[] = {
    {nullptr, "--to", "pcm16|au|mp3",
     "run the library's export of that name instead:\n"
     "pcm16: 16-bit PCM, 22050 Hz, mono;\n"
     "au:    mu-law, 8000 Hz, mono;\n"
     "mp3:   MP3 at --kbps, 22050 Hz, mono"},
    {nullptr, "--kbps", "N",
     "bit rate in kbit/s: of --to mp3 (default 128), or of\n"
     "MP3 and MP2 output (the sub-format \"N kbit/s\")"},
    {nullptr, "--format", "NAME",
     "sub-format of the writer, e.g. \"PCM 24-bit\",\n"
     "\"Float 32-bit\", \"mu-Law\", \"A-Law\", \"128 kbit/s\",\n"
     "\"Quality level 2\" (letter case does not matter); the\n"
     "first writer of the output's type that lists NAME in\n"
     "--formats writes it. Without it the input's quality is\n"
     "kept where a writer lists a sub-format that keeps it"},
    {nullptr, "--writer", "TEXT",
     "the writer of the output's type whose description\n"
     "holds TEXT (letter case does not matter), e.g.\n"
     "--writer \"Constant Bit Rate\" --format \"192 kbit/s\""},
    {nullptr, "--channels", "N", "channel count of the output (0 keeps the input's)"},
    {nullptr, "--rate", "HZ", "sample rate of the output (0 keeps the input's)"},
    {nullptr, "--quantizer", "MODE",
     "float-to-integer conversion: 0 rounding, 1 dither\n"
     "(default), 2 noise shaping, 3-5 shaped dither with\n"
     "64/128/256 taps, 6 truncation, 7 error feedback"},
    {"-o", "--output-dir", "DIR", "convert every INPUT into DIR (made if missing)"},
    {nullptr, "--ext", "EXT",
     "extension of the outputs in DIR (default: the\n"
     "input's), or the type of the output -"},
    {"-j", "--jobs", "N", "conversions at once with -o (default: one per core)"},
    {nullptr, "--threads", "N",
     "cores one conversion may keep busy (default: all of\n"
     "them, shared out among the -j conversions of a batch)"},
    {"-n", "--no-clobber", nullptr,
     "never replace an existing output; such a file is\n"
     "skipped, not a failure"},
    {nullptr, "--no-sync", nullptr,
     "do not flush each output to disk before it takes its\n"
     "name: faster, but a crash or power loss may leave a\n"
     "file reported written incomplete"},
    {nullptr, "--no-tags", nullptr,
     "write no tags: no ID3 tag in MP3 and MP2 output, no\n"
     "text in WAV's INFO list (the input's tags are copied\n"
     "by default)"},
    {nullptr, "--from", "FILE",
     "with -o: also convert the inputs listed in FILE, one\n"
     "per line, names as they are (\"-\": standard input)"},
    {nullptr, "--from0", "FILE", "the same with NUL-separated names (find -print0)"},
    {nullptr, "--keep-folders", "ROOT",
     "with -o: an output keeps the input's folders below\n"
     "ROOT (DIR/a/b.wav for ROOT/a/b.wav); made if missing"},
    {nullptr, "--shard", "K/N",
     "with -o: convert only inputs K, K+N, K+2N, ... of the\n"
     "list (1 <= K <= N): N nodes share one list"},
    {nullptr, "--resume", nullptr,
     "with -o: skip an input whose output exists, remove\n"
     "temporary files that ended processes of this host left"},
    {nullptr, "--report", "FILE", "with -o: append a JSON line per input to FILE"},
    {nullptr, "--info", nullptr, "show what the reader finds in each INPUT"},
    {nullptr, "--json", nullptr, "with --info: one JSON object per file, in a list"},
    {nullptr, "--formats", nullptr, "list the registered formats"},
    {nullptr, "--progress", nullptr, "always show the progress line"},
    {nullptr, "--no-progress", nullptr,
     "never show it (by default it shows on a terminal\n"
     "once a conversion takes longer than a second)"},
    {"-q", "--quiet", nullptr, "print errors only (no warnings or notes)"},
    {"-v", "--verbose", nullptr,
     "also print the chain that runs, one line per stage,\n"
     "and the threads it uses"},
    {nullptr, "--version", nullptr, "show the library's version"},
    {"-h", "--help", nullptr, "show this text"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The comparison is exact and case-sensitive, so a name with an attached value, such as
// "--kbps=128", matches nothing. If two entries share a name, the earlier one wins.
const CommandLineOption* FindOption(std::string_view name) {
  for (const CommandLineOption* option = kOptions; option->longName != nullptr; ++option) {
    if (name == option->longName || (option->shortName != nullptr && name == option->shortName)) {
      return option;
    }
  }
  return nullptr;
}

std::string OptionsHelp() {
  // The help starts in this column, or on the next line when the names
  // reach it.
  constexpr std::size_t kHelpColumn = 22;
  std::string text = "Options:\n";
  for (const CommandLineOption* option = kOptions; option->longName != nullptr; ++option) {
    std::string names = "  ";
    if (option->shortName != nullptr) names += std::string(option->shortName) + ", ";
    names += option->longName;
    if (option->argument != nullptr) names += std::string(" ") + option->argument;
    std::string_view help = option->help;
    bool first = true;
    // An entry with empty help would print nothing, not even its names.
    while (!help.empty()) {
      const std::size_t end = help.find('\n');
      const std::string_view line = help.substr(0, end);
      // Only the first line carries the names; the lines after it start empty and are padded
      // across the whole column.
      std::string start = first ? names : std::string();
      // The +1 keeps at least one space between the names and the help, and it guarantees that the
      // subtraction below cannot wrap around.
      if (start.size() + 1 > kHelpColumn) {
        text += start + "\n";
        start.clear();
      }
      text += start + std::string(kHelpColumn - start.size(), ' ');
      text += line;
      text += '\n';
      first = false;
      // When no '\n' is left, the rest is empty and the loop ends after this line.
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text;
}

}  // namespace audio::cli
