// The options exist once: what --help lists, the manual page documents, the
// bash completion offers and the parser takes are the same names.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/CliFixtures.h"

namespace audio::test {
namespace {

using Names = std::set<std::string>;

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(AUDIO_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void AddOptionNames(const std::string& text, Names* names) {
  static const std::regex kName(R"((^|[^\w-])(--?[a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), kName), end; it != end; ++it) {
    names->insert((*it)[2]);
  }
}

// The names that start the lines of the "Options:" part of --help.
Names HelpNames() {
  const CommandResult help = Cli("--help");
  EXPECT_EQ(help.status, 0);
  const std::size_t start = help.output.find("Options:\n");
  EXPECT_NE(start, std::string::npos);
  Names names;
  std::istringstream lines(help.output.substr(start + 9));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.rfind("  -", 0) != 0) continue;
    // The names stand before the first run of two blanks after them.
    const std::size_t helpStart = line.find("  ", 2);
    AddOptionNames(
        line.substr(2, helpStart == std::string::npos ? std::string::npos : helpStart - 2), &names);
  }
  return names;
}

// The names in the tags of the OPTIONS section's entries.
Names ManualNames() {
  std::string page = ReadSourceFile("cli/audioconv.1");
  const std::size_t start = page.find("\n.SH OPTIONS\n");
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::istringstream lines(page.substr(start, end - start));
  Names names;
  bool tag = false;
  for (std::string line; std::getline(lines, line);) {
    if (tag) {
      // A tag line's names are written \-\-name; the arguments follow in
      // quotes or italics.
      std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      plain = std::regex_replace(plain, std::regex(R"("[^"]*"|\\fI[^\\]*\\fR)"), " ");
      AddOptionNames(plain, &names);
    }
    tag = line == ".TP";
  }
  return names;
}

// The words the completion offers for a word that starts with '-'.
Names CompletionNames() {
  const std::string script = ReadSourceFile("cli/audioconv.bash-completion");
  const std::size_t at = script.find("if [[ \"$cur\" == -* ]]");
  EXPECT_NE(at, std::string::npos);
  const std::size_t open = script.find("compgen -W \"", at);
  const std::size_t close = script.find('"', open + 12);
  Names names;
  AddOptionNames(script.substr(open + 12, close - open - 12), &names);
  return names;
}

TEST(CliOptionTable, HelpManualAndCompletionListTheSameOptions) {
  const Names help = HelpNames();
  EXPECT_GT(help.size(), 30u);
  EXPECT_EQ(help.count("--output-dir"), 1u);
  EXPECT_EQ(help.count("-o"), 1u);
  EXPECT_EQ(ManualNames(), help) << "the manual page's OPTIONS and --help differ";
  EXPECT_EQ(CompletionNames(), help) << "the completion and --help differ";
}

TEST(CliOptionTable, TheParserTakesEveryListedOption) {
  for (const std::string& name : HelpNames()) {
    // A value for the options that take one; whatever the parser then says,
    // it must know the name.
    const CommandResult result = Cli(name + " 1 </dev/null");
    EXPECT_FALSE(Has(result.output, "unknown option")) << name << ": " << result.output;
    EXPECT_FALSE(Has(result.output, "not handled")) << name << ": " << result.output;
  }
}

}  // namespace
}  // namespace audio::test
