/*
 * Picks the registry writer, and optionally one of its sub-formats, for an output path from two
 * caller texts. WritersOfType gathers the writers whose extension matches the output's.
 * ChooseWriterFor narrows them either by a case-insensitive substring of their descriptions or by
 * the first one listing the sub-format. Each sub-format list is walked until an entry with a null
 * name. The Quoted helpers build the lists that callers show when they refuse a choice.
 */
#include "api/WriterChoice.h"

#include "api/LibraryRegistry.h"

namespace audio {
namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` holds `part`, without regard to ASCII case.
bool ContainsNoCase(const std::string& text, const std::string& part) {
  // Adding on the left rather than subtracting keeps a part longer than the text from wrapping
  // size_t; such a part never enters the loop and gives false. An empty part matches at start 0.
  for (size_t start = 0; start + part.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < part.size() && LowerAscii(text[start + i]) == LowerAscii(part[i])) ++i;
    if (i == part.size()) return true;
  }
  return false;
}

std::string Quoted(const std::vector<std::string>& names) {
  std::string text;
  // The first name gets only its opening quote and every later one a comma first, so {A, B} gives
  // "A", "B" in quotes; an empty list gives an empty string.
  for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
  return text;
}

}  // namespace

std::vector<int> WritersOfType(const std::string& output) {
  const FormatRegistry& registry = LibraryRegistry();
  const char* extension = PathExtension(output.c_str());
  std::vector<int> writers;
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    // Only entries with an openWriter count, so reader-only formats sharing the extension are left
    // out. The indexes kept are registry positions that GetEntry takes back.
    if (desc->openWriter != nullptr && CompareNoCase(desc->extension, extension) == 0) {
      writers.push_back(i);
    }
  }
  return writers;
}

const SubFormat* MatchSubFormat(int writer, const std::string& requested) {
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  // A writer with no list (null) yields nothing; otherwise the first name equal without regard to
  // case wins.
  for (; list != nullptr && list->name != nullptr; ++list) {
    if (CompareNoCase(list->name, requested.c_str()) == 0) return list;
  }
  return nullptr;
}

std::string QuotedDescriptions(const std::vector<int>& writers) {
  std::vector<std::string> names;
  for (const int writer : writers) names.push_back(DescriptionOf(writer));
  return Quoted(names);
}

std::string QuotedSubFormats(int writer) {
  std::vector<std::string> names;
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  for (; list != nullptr && list->name != nullptr; ++list) names.push_back(list->name);
  return Quoted(names);
}

std::string DescriptionOf(int writer) {
  return LibraryRegistry().GetEntry(writer)->description;
}

WriterChoice ChooseWriterFor(const std::string& output, const std::string& writerText,
                             const std::string& format) {
  WriterChoice choice;
  choice.writers = WritersOfType(output);
  // An output type without a writer is the conversion's own failure.
  if (choice.writers.empty()) return choice;
  // Index, descriptor and sub-format are set together, so a choice either has all three from one
  // writer or keeps every default.
  auto take = [&choice](int writer, const SubFormat* entry) {
    choice.writerIndex = writer;
    choice.writer = LibraryRegistry().GetEntry(writer);
    choice.subFormat = entry;
  };
  if (!writerText.empty()) {
    for (const int writer : choice.writers) {
      if (ContainsNoCase(DescriptionOf(writer), writerText)) choice.named.push_back(writer);
    }
    // Exactly one writer must hold the text; named stays filled so callers can list the
    // candidates.
    if (choice.named.size() != 1) {
      choice.misfit =
          choice.named.empty() ? WriterMisfit::kNoWriterNamed : WriterMisfit::kManyWritersNamed;
      return choice;
    }
    const int writer = choice.named.front();
    // Once a writer is named, the format is looked up in that writer's list alone. An empty format
    // leaves subFormat null, which means its default.
    const SubFormat* entry = format.empty() ? nullptr : MatchSubFormat(writer, format);
    if (!format.empty() && entry == nullptr) {
      choice.misfit = WriterMisfit::kNoSubFormat;
      return choice;
    }
    take(writer, entry);
    return choice;
  }
  // With neither text given, the choice keeps kAutoFormat and null, so the extension decides.
  if (format.empty()) return choice;
  // Registry order settles ties: if writers 3 and 7 both list the format, 3 is taken.
  for (const int writer : choice.writers) {
    const SubFormat* entry = MatchSubFormat(writer, format);
    if (entry != nullptr) {
      take(writer, entry);
      return choice;
    }
  }
  choice.misfit = WriterMisfit::kNoSubFormat;
  return choice;
}

}  // namespace audio
