#include "cli/SubFormats.h"

#include <cstring>
#include <set>

#include "api/LibraryRegistry.h"
#include "core/FileWriterSink.h"

namespace audio::cli {

int WriterFor(const std::string& output) {
  return LibraryRegistry().FindWriterByExtension(output.c_str());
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

std::string SubFormatRefusal(int writer, const std::string& requested) {
  const FileFormatDesc* desc = LibraryRegistry().GetEntry(writer);
  std::string names;
  for (const SubFormat* list = desc->subFormats; list != nullptr && list->name != nullptr; ++list) {
    names += (names.empty() ? "\"" : ", \"") + std::string(list->name) + "\"";
  }
  return "the writer \"" + std::string(desc->description) + "\" has no \"" + requested +
         "\"; it takes " + names;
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
  std::string requested = options.format;
  if (options.kbpsSet && options.action == Action::kConvert) requested = BitRateName(options.kbps);
  const int writer = WriterFor(output);
  if (requested.empty() || writer < 0) return true;
  if (MatchSubFormat(writer, requested, &resolved->format)) return true;
  result->code = kUnsupportedDataFormat;
  result->reason = SubFormatRefusal(writer, requested);
  return false;
}

}  // namespace audio::cli
