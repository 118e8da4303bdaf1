#include "cli/SubFormats.h"

#include <cstring>
#include <set>
#include <vector>

#include "api/LibraryRegistry.h"
#include "core/FileWriterSink.h"

namespace audio::cli {

int WriterFor(const std::string& output) {
  return LibraryRegistry().FindWriterByExtension(output.c_str());
}

std::vector<int> WritersFor(const std::string& output) {
  const FormatRegistry& registry = LibraryRegistry();
  const char* extension = PathExtension(output.c_str());
  std::vector<int> writers;
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    if (desc->openWriter != nullptr && CompareNoCase(desc->extension, extension) == 0) {
      writers.push_back(i);
    }
  }
  return writers;
}

namespace {

// Whether `text` holds `part`, without regard to ASCII case.
bool ContainsNoCase(const std::string& text, const std::string& part) {
  auto lower = [](std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  return lower(text).find(lower(part)) != std::string::npos;
}

std::string QuotedDescriptions(const std::vector<int>& writers) {
  std::string names;
  for (const int writer : writers) {
    names += (names.empty() ? "\"" : ", \"") +
             std::string(LibraryRegistry().GetEntry(writer)->description) + "\"";
  }
  return names;
}

// The writers of the output's type whose description holds --writer's text.
std::vector<int> WritersNamed(const std::string& text, const std::string& output) {
  std::vector<int> named;
  for (const int writer : WritersFor(output)) {
    if (ContainsNoCase(LibraryRegistry().GetEntry(writer)->description, text)) {
      named.push_back(writer);
    }
  }
  return named;
}

}  // namespace

std::string WriterMisfit(const Options& options, const std::string& output) {
  if (options.writer.empty()) return {};
  const std::vector<int> writers = WritersFor(output);
  // An extension without a writer is the conversion's own failure.
  if (writers.empty()) return {};
  const std::vector<int> named = WritersNamed(options.writer, output);
  if (named.size() == 1) return {};
  const std::string extension = PathExtension(output.c_str());
  if (named.empty()) {
    return "no writer of ." + extension + " output has \"" + options.writer +
           "\" in its description; --writer takes part of " + QuotedDescriptions(writers);
  }
  return "--writer \"" + options.writer + "\" fits " + std::to_string(named.size()) +
         " writers of ." + extension + " output, " + QuotedDescriptions(named) +
         "; give more of the one meant";
}

bool MatchSubFormat(int writer, const std::string& requested, std::string* name) {
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  for (; list != nullptr && list->name != nullptr; ++list) {
    if (CompareNoCase(list->name, requested.c_str()) == 0) {
      *name = list->name;
      return true;
    }
  }
  return false;
}

namespace {

// "\"PCM 8-bit\", \"PCM 16-bit\", ..."
std::string QuotedSubFormats(int writer) {
  std::string names;
  for (const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
       list != nullptr && list->name != nullptr; ++list) {
    names += (names.empty() ? "\"" : ", \"") + std::string(list->name) + "\"";
  }
  return names;
}

}  // namespace

std::string SubFormatRefusal(int writer, const std::string& requested) {
  return "the writer \"" + std::string(LibraryRegistry().GetEntry(writer)->description) +
         "\" has no \"" + requested + "\"; it takes " + QuotedSubFormats(writer);
}

bool TakesBitRates(int writer) {
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  return list != nullptr && list->name != nullptr && list->kbps > 0;
}

std::string BitRateName(int kbps) {
  return std::to_string(kbps) + " kbit/s";
}

bool ExportTakesBitRate(int kbps, std::string* reason) {
  // The export's own rule: the first "mp3" writer with a sub-format of that
  // bit rate.
  const FormatRegistry& registry = LibraryRegistry();
  std::set<int> rates;
  for (int writer = 0; writer < registry.count(); ++writer) {
    const FileFormatDesc* desc = registry.GetEntry(writer);
    if (desc->openWriter == nullptr || std::strcmp(desc->extension, "mp3") != 0) continue;
    for (const SubFormat* list = desc->subFormats; list != nullptr && list->name != nullptr;
         ++list) {
      if (list->kbps <= 0) continue;
      if (list->kbps == kbps) return true;
      rates.insert(list->kbps);
    }
  }
  std::string list;
  for (const int rate : rates) list += (list.empty() ? "" : ", ") + std::to_string(rate);
  *reason = "no MP3 writer takes " + std::to_string(kbps) + " kbit/s; --kbps takes " + list;
  return false;
}

std::string KbpsMisfit(const Options& options, const std::string& output) {
  if (!options.kbpsSet || options.action != Action::kConvert) return {};
  const int writer = WriterFor(output);
  // An extension without a writer is the conversion's own failure.
  if (writer < 0 || TakesBitRates(writer)) return {};
  return "--kbps applies to MP3 and MP2 output, not to " + output;
}

bool OptionsFor(const Options& options, const std::string& output, Options* resolved,
                ConversionResult* result) {
  *resolved = options;
  resolved->writerIndex = -1;
  std::string requested = options.format;
  if (options.kbpsSet && options.action == Action::kConvert) requested = BitRateName(options.kbps);
  const std::vector<int> writers = WritersFor(output);
  if (writers.empty()) return true;
  if (!options.writer.empty()) {
    // WriterMisfit has refused any text that does not name one writer.
    const std::vector<int> named = WritersNamed(options.writer, output);
    if (named.size() != 1) {
      result->code = kInvalidParameter;
      result->reason = WriterMisfit(options, output);
      return false;
    }
    resolved->writerIndex = named.front();
    if (requested.empty() || MatchSubFormat(named.front(), requested, &resolved->format)) {
      return true;
    }
    result->code = kUnsupportedDataFormat;
    result->reason = SubFormatRefusal(named.front(), requested);
    return false;
  }
  if (requested.empty()) return true;
  // The first writer of the output's type that lists the name.
  for (const int writer : writers) {
    if (MatchSubFormat(writer, requested, &resolved->format)) {
      resolved->writerIndex = writer;
      return true;
    }
  }
  result->code = kUnsupportedDataFormat;
  if (writers.size() == 1) {
    result->reason = SubFormatRefusal(writers.front(), requested);
    return false;
  }
  result->reason = "no writer of ." + std::string(PathExtension(output.c_str())) +
                   " output has \"" + requested + "\"";
  for (const int writer : writers) {
    result->reason += "; \"" + std::string(LibraryRegistry().GetEntry(writer)->description) +
                      "\" takes " + QuotedSubFormats(writer);
  }
  return false;
}

}  // namespace audio::cli
