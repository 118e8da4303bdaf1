#include "api/HostOptions.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "api/LibraryRegistry.h"
#include "core/Stage.h"

namespace audio {
namespace {

bool ContainsNoCase(const char* text, const std::string& part) {
  const size_t length = std::strlen(text);
  for (size_t start = 0; start + part.size() <= length; ++start) {
    size_t i = 0;
    while (i < part.size() && std::tolower(static_cast<unsigned char>(text[start + i])) ==
                                  std::tolower(static_cast<unsigned char>(part[i]))) {
      ++i;
    }
    if (i == part.size()) return true;
  }
  return false;
}

// Every writer of the output's type, in registry order.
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

std::string Quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
  return text;
}

std::string SubFormatsOf(int writer) {
  std::vector<std::string> names;
  const SubFormat* list = LibraryRegistry().GetEntry(writer)->subFormats;
  for (; list != nullptr && list->name != nullptr; ++list) names.push_back(list->name);
  return Quoted(names);
}

std::string DescriptionOf(int writer) {
  return LibraryRegistry().GetEntry(writer)->description;
}

}  // namespace

ResultCode ReadHostOptions(const AudioOptions* options, HostOptions* read, std::string* reason) {
  *read = HostOptions();
  if (options == nullptr) return kOk;
  if (options->size < static_cast<int>(sizeof(AudioOptions))) {
    *reason = "AudioOptions.size is " + std::to_string(options->size) + "; this library needs " +
              std::to_string(sizeof(AudioOptions));
    return kInvalidParameter;
  }
  if (options->rate < 0) {
    *reason = "AudioOptions.rate is negative";
    return kInvalidParameter;
  }
  if (options->channels < 0) {
    *reason = "AudioOptions.channels is negative";
    return kInvalidParameter;
  }
  if (options->threads < 0) {
    *reason = "AudioOptions.threads is negative";
    return kInvalidParameter;
  }
  if (options->quantizer < -1) {
    *reason = "AudioOptions.quantizer is below -1";
    return kInvalidParameter;
  }
  if (options->format != nullptr) read->format = options->format;
  if (options->writer != nullptr) read->writer = options->writer;
  read->rate = static_cast<u32>(options->rate);
  read->channels = options->channels;
  read->quantizer = options->quantizer;
  read->threads = options->threads;
  read->progress = options->progress;
  read->user = options->user;
  return kOk;
}

ResultCode ChooseWriter(const HostOptions& options, const std::string& output, int* writerIndex,
                        std::string* subFormat, std::string* reason) {
  *writerIndex = kAutoFormat;
  subFormat->clear();
  const std::vector<int> writers = WritersFor(output);
  // An output type without a writer is the conversion's own failure.
  if (writers.empty()) return kOk;
  std::vector<std::string> descriptions;
  for (const int writer : writers) descriptions.push_back(DescriptionOf(writer));
  if (!options.writer.empty()) {
    std::vector<int> named;
    for (const int writer : writers) {
      if (ContainsNoCase(LibraryRegistry().GetEntry(writer)->description, options.writer)) {
        named.push_back(writer);
      }
    }
    if (named.size() != 1) {
      *reason = named.empty() ? "no writer of ." + std::string(PathExtension(output.c_str())) +
                                    " output has \"" + options.writer +
                                    "\" in its description; the writers are " + Quoted(descriptions)
                              : "\"" + options.writer + "\" fits " + std::to_string(named.size()) +
                                    " writers; give more of " + Quoted(descriptions);
      return kInvalidParameter;
    }
    *writerIndex = named.front();
    if (options.format.empty() || MatchSubFormat(named.front(), options.format, subFormat)) {
      return kOk;
    }
    *reason = "the writer \"" + DescriptionOf(named.front()) + "\" has no \"" + options.format +
              "\"; it takes " + SubFormatsOf(named.front());
    return kUnsupportedDataFormat;
  }
  if (options.format.empty()) return kOk;
  for (const int writer : writers) {
    if (MatchSubFormat(writer, options.format, subFormat)) {
      *writerIndex = writer;
      return kOk;
    }
  }
  *reason = "no writer of ." + std::string(PathExtension(output.c_str())) + " output has \"" +
            options.format + "\"";
  for (const int writer : writers) {
    *reason += "; \"" + DescriptionOf(writer) + "\" takes " + SubFormatsOf(writer);
  }
  return kUnsupportedDataFormat;
}

}  // namespace audio
