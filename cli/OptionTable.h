// Every option of the audioconv command line, once: the parser looks names
// up here, the usage text is printed from here, and a test holds the manual
// page and the bash completion to the same list.
#pragma once

#include <string>
#include <string_view>

namespace audio::cli {

struct CommandLineOption {
  const char* shortName;  // "-o", or nullptr
  const char* longName;   // "--output-dir"
  const char* argument;   // "DIR", or nullptr for a switch
  const char* help;       // lines of the usage text, '\n' between them
};

// The options in the order the usage text lists them; ends with an entry whose
// longName is nullptr.
extern const CommandLineOption kOptions[];

// The option whose short or long name is `name`, or nullptr.
const CommandLineOption* FindOption(std::string_view name);

// The "Options:" part of the usage text.
std::string OptionsHelp();

}  // namespace audio::cli
