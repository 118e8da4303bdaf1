// The options of the audioconv command line.
#pragma once

#include <string>

namespace audio::cli {

enum class Action { kConvert, kExport, kListFormats, kInfo, kHelp };

struct Options {
  Action action = Action::kConvert;
  std::string input;
  std::string output;
  std::string exportName;  // pcm16, au or mp3 with --to
  int kbps = 128;
  std::string format;  // sub-format name; empty: the writer's default
  int channels = 0;    // 0 keeps the input's
  long rate = 0;       // 0 keeps the input's
  bool quantizerSet = false;
  int quantizer = 1;
};

// Parses argv; on failure returns false and sets `error`.
bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error);

extern const char kUsage[];

}  // namespace audio::cli
