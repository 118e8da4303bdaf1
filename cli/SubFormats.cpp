#include "cli/SubFormats.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "api/LibraryRegistry.h"
#include "core/FileWriterSink.h"

namespace audio::cli {
namespace {

constexpr const char* kBitRateUnit = " kbit/s";

bool IsBitRateName(const char* name) {
  const size_t length = std::strlen(name);
  const size_t unit = std::strlen(kBitRateUnit);
  return length > unit && std::strcmp(name + length - unit, kBitRateUnit) == 0;
}

}  // namespace

int WriterFor(const std::string& output) {
  return LibraryRegistry().FindWriterByExtension(output.c_str());
}

bool MatchSubFormat(int writer, const std::string& requested, std::string* name) {
  const FormatRegistry& registry = LibraryRegistry();
  const char* candidate = nullptr;
  int maxChannels = 0;
  int minChannels = 0;
  for (int sub = 0;
       registry.GetWriterSubFormat(writer, sub, &candidate, &maxChannels, &minChannels); ++sub) {
    if (CompareNoCase(candidate, requested.c_str()) == 0) {
      *name = candidate;
      return true;
    }
  }
  return false;
}

std::string SubFormatRefusal(int writer, const std::string& requested) {
  const FormatRegistry& registry = LibraryRegistry();
  std::string list;
  const char* candidate = nullptr;
  int maxChannels = 0;
  int minChannels = 0;
  for (int sub = 0;
       registry.GetWriterSubFormat(writer, sub, &candidate, &maxChannels, &minChannels); ++sub) {
    list += (list.empty() ? "\"" : ", \"") + std::string(candidate) + "\"";
  }
  return "the writer \"" + std::string(registry.GetEntry(writer)->description) + "\" has no \"" +
         requested + "\"; it takes " + list;
}

bool TakesBitRates(int writer) {
  const char* name = nullptr;
  int maxChannels = 0;
  int minChannels = 0;
  return LibraryRegistry().GetWriterSubFormat(writer, 0, &name, &maxChannels, &minChannels) &&
         IsBitRateName(name);
}

std::string BitRateName(int kbps) {
  return std::to_string(kbps) + kBitRateUnit;
}

bool ExportTakesBitRate(int kbps, std::string* reason) {
  // The export's own rule: the first MP3 writer with a sub-format that
  // begins with the number and a blank.
  const FormatRegistry& registry = LibraryRegistry();
  const std::string key = std::to_string(kbps) + " ";
  std::set<long> rates;
  for (int writer = 0; writer < registry.count(); ++writer) {
    const FileFormatDesc* desc = registry.GetEntry(writer);
    if (desc->openWriter == nullptr || std::strcmp(desc->extension, "mp3") != 0) continue;
    const char* name = nullptr;
    int maxChannels = 0;
    int minChannels = 0;
    for (int sub = 0; registry.GetWriterSubFormat(writer, sub, &name, &maxChannels, &minChannels);
         ++sub) {
      if (std::strncmp(name, key.c_str(), key.size()) == 0) return true;
      if (IsBitRateName(name)) rates.insert(std::strtol(name, nullptr, 10));
    }
  }
  std::string list;
  for (const long rate : rates) list += (list.empty() ? "" : ", ") + std::to_string(rate);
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
