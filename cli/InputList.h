// The inputs of a batch read from a list (--from, --from0), for lists too long
// for a command line or made by another program.
#pragma once

#include <string>
#include <vector>

namespace audio::cli {

// The names in the text of a list: one per line, or with `nulSeparated` one
// per NUL-terminated entry (for names that hold a line break). Names are
// taken as they are, without trimming or wildcards; empty entries are left
// out, and in the line form so is a line of nothing but spaces, tabs and a
// carriage return. The last name needs no terminator.
std::vector<std::string> SplitInputList(const std::string& text, bool nulSeparated);

// Reads the list in `path` ("-" is the standard input) and appends its names
// to `inputs`. On failure `error` says which file and why.
bool ReadInputList(const std::string& path, bool nulSeparated, std::vector<std::string>* inputs,
                   std::string* error);

}  // namespace audio::cli
