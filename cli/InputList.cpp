/*
 * Turns a list of input names into a vector, either from text already read or from a whole file or
 * the standard input read in 64 KiB blocks. Reading collects all the bytes first, then splits them
 * once with SplitInputList.
 */
#include "cli/InputList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Console.h"

namespace audio::cli {
namespace {

// True also for an empty line.
bool Blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

std::vector<std::string> SplitInputList(const std::string& text, bool nulSeparated) {
  const char separator = nulSeparated ? '\0' : '\n';
  std::vector<std::string> names;
  std::string::size_type start = 0;
  // With "a\n \nb\n" in the line form this yields "a" and "b". The final "\n" moves `start` to the
  // end, so no empty trailing name is made.
  while (start < text.size()) {
    std::string::size_type end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!(nulSeparated ? name.empty() : Blank(name))) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

bool ReadInputList(const std::string& path, bool nulSeparated, std::vector<std::string>* inputs,
                   std::string* error) {
  const bool standardInput = path == "-";
  // The standard input is read but never closed.
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  const char* what = nulSeparated ? "--from0" : "--from";
  if (file == nullptr) {
    *error = std::string(what) + ": cannot read the list " + path + ": " + std::strerror(errno);
    return false;
  }
  if (standardInput) platform::SetBinaryMode(stdin);
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  // errno is saved before fclose, which could overwrite it.
  const int readError = errno;
  if (!standardInput) std::fclose(file);
  if (failed) {
    *error = std::string(what) + ": cannot read the list " +
             (standardInput ? "on the standard input" : path) + ": " + std::strerror(readError);
    return false;
  }
  // Names are appended after those already in `inputs`; on a read failure nothing is added.
  for (std::string& name : SplitInputList(text, nulSeparated)) inputs->push_back(std::move(name));
  return true;
}

}  // namespace audio::cli
