/*
 * Chooses the writer and sub-format for an output and words the usage errors when the options do
 * not fit. The writer is found from the output's extension through the library registry.
 * ChooseWriterFor settles the --writer text and the requested sub-format. OptionsFor copies the
 * options, clears any earlier writer choice and fills in the chosen writer index and sub-format;
 * otherwise it fills a ConversionResult with a code and a reason. A --kbps value for a conversion
 * becomes a sub-format name such as "128 kbit/s", so bit rates are matched like any other
 * sub-format name.
 */
#include "cli/SubFormats.h"

#include <cstring>
#include <set>
#include <vector>

#include "api/LibraryRegistry.h"
#include "api/WriterChoice.h"
#include "core/FileWriterSink.h"

namespace audio::cli {

int WriterFor(const std::string& output) {
  return LibraryRegistry().FindWriterByExtension(output.c_str());
}

namespace {

// The usage error of a --writer text that names no writer, or several.
std::string WriterMisfitOf(const WriterChoice& choice, const Options& options,
                           const std::string& output) {
  const std::string extension = PathExtension(output.c_str());
  if (choice.misfit == WriterMisfit::kNoWriterNamed) {
    return "no writer of ." + extension + " output has \"" + options.writer +
           "\" in its description; --writer takes part of " + QuotedDescriptions(choice.writers);
  }
  if (choice.misfit == WriterMisfit::kManyWritersNamed) {
    return "--writer \"" + options.writer + "\" fits " + std::to_string(choice.named.size()) +
           " writers of ." + extension + " output, " + QuotedDescriptions(choice.named) +
           "; give more of the one meant";
  }
  return {};
}

}  // namespace

std::string WriterMisfit(const Options& options, const std::string& output) {
  if (options.writer.empty()) return {};
  // No sub-format is requested here, so only the --writer text can make a misfit.
  return WriterMisfitOf(ChooseWriterFor(output, options.writer, std::string()), options, output);
}

std::string SubFormatRefusal(int writer, const std::string& requested) {
  return "the writer \"" + DescriptionOf(writer) + "\" has no \"" + requested + "\"; it takes " +
         QuotedSubFormats(writer);
}

bool TakesBitRates(int writer) {
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  // A writer takes bit rates when the first entry of its sub-format list has a kbps; a list ends
  // at an entry with no name.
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
    // Only writers that can write and whose extension is exactly "mp3" count, however many there
    // are.
    if (desc->openWriter == nullptr || std::strcmp(desc->extension, "mp3") != 0) continue;
    for (const SubFormat* list = desc->subFormats; list != nullptr && list->name != nullptr;
         ++list) {
      if (list->kbps <= 0) continue;
      if (list->kbps == kbps) return true;
      rates.insert(list->kbps);
    }
  }
  std::string list;
  // The set gives the known rates sorted and each named once.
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
  resolved->subFormat = nullptr;
  std::string requested = options.format;
  // For a conversion, --kbps replaces --format as the request, e.g. --kbps 192 asks for "192
  // kbit/s".
  if (options.kbpsSet && options.action == Action::kConvert) requested = BitRateName(options.kbps);
  const WriterChoice choice = ChooseWriterFor(output, options.writer, requested);
  switch (choice.misfit) {
    case WriterMisfit::kNone:
      // With no chosen writer the index stays -1.
      resolved->writerIndex = choice.writer != nullptr ? choice.writerIndex : -1;
      resolved->subFormat = choice.subFormat;
      // The resolved format takes the sub-format's own name, whatever spelling was requested.
      if (choice.subFormat != nullptr) resolved->format = choice.subFormat->name;
      return true;
    case WriterMisfit::kNoWriterNamed:
    case WriterMisfit::kManyWritersNamed:
      // WriterMisfit has refused any text that does not name one writer.
      result->code = kInvalidParameter;
      result->reason = WriterMisfitOf(choice, options, output);
      return false;
    case WriterMisfit::kNoSubFormat:
      break;
  }
  result->code = kUnsupportedDataFormat;
  // When the --writer text named a writer, or the extension has only one, the refusal lists that
  // writer's sub-formats. Otherwise every writer of the extension is listed with what it takes.
  if (!choice.named.empty() || choice.writers.size() == 1) {
    result->reason = SubFormatRefusal(
        choice.named.empty() ? choice.writers.front() : choice.named.front(), requested);
    return false;
  }
  result->reason = "no writer of ." + std::string(PathExtension(output.c_str())) +
                   " output has \"" + requested + "\"";
  for (const int writer : choice.writers) {
    result->reason += "; \"" + DescriptionOf(writer) + "\" takes " + QuotedSubFormats(writer);
  }
  return false;
}

}  // namespace audio::cli
