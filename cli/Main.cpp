// audioconv: the library's conversions from the command line.
#include <cstdio>
#include <string>

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "cli/CommandLine.h"
#include "core/FileReaderSource.h"
#include "core/Quantizer.h"

namespace audio::cli {
namespace {

constexpr const char* kTagNames[kTagCount] = {
    "title",      "subject",         "comment",        "copyright",  "artist",
    "composer",   "album",           "genre",          "year",       "publisher",
    "engineer",   "input path",      "track",          "loop start", "loop end",
    "loop kind",  "MIDI unity note", "pitch fraction", "peak",       "track gain",
    "album gain", "tag 21",          "cues",           "tag 23",
};

int ReportFailure(const std::string& path, int code) {
  char message[128];
  audioGetErrorMsg(code, message, sizeof message);
  std::fprintf(stderr, "audioconv: %s: %s (0x%08X)\n", path.c_str(), message,
               static_cast<unsigned>(code));
  return 1;
}

int ListFormats() {
  const FormatRegistry& registry = LibraryRegistry();
  for (int i = 0; i < registry.count(); ++i) {
    const FileFormatDesc* desc = registry.GetEntry(i);
    std::printf("%2d  %-5s %-46s %s%s\n", i, desc->extension, desc->description,
                desc->openReader != nullptr ? "R" : "-", desc->openWriter != nullptr ? "W" : "-");
    const char* name = nullptr;
    int maxChannels = 0;
    int minChannels = 0;
    for (int sub = 0; registry.GetWriterSubFormat(i, sub, &name, &maxChannels, &minChannels);
         ++sub) {
      std::printf("      \"%s\" (%d to %d channels)\n", name, minChannels, maxChannels);
    }
  }
  return 0;
}

int ShowInfo(const std::string& path) {
  const FormatRegistry& registry = LibraryRegistry();
  Source* source = nullptr;
  ResultCode result = registry.OpenSource(&source, path.c_str(), kAutoFormat);
  if (Failed(result)) return ReportFailure(path, result);
  auto* reader = static_cast<FileReaderSource*>(source);
  result = reader->Open();
  if (Failed(result)) {
    source->Release();
    return ReportFailure(path, result);
  }
  std::printf("format:        %s\n", reader->desc()->description);
  std::printf("sample format: %s\n", reader->sampleFormat);
  std::printf("channels:      %u (mask 0x%X)\n", reader->channels, reader->GetChannelMask());
  std::printf("rate:          %u Hz\n", reader->rate);
  if (reader->frames == kUnknownLength) {
    std::printf("frames:        unknown\n");
  } else {
    std::printf("frames:        %u (%.3f s)\n", reader->frames,
                reader->rate != 0 ? static_cast<double>(reader->frames) / reader->rate : 0.0);
  }
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (const char* text = reader->GetTag(tag)) std::printf("%-14s %s\n", kTagNames[tag], text);
  }
  source->Release();
  return 0;
}

int RunExport(const Options& options) {
  const char* in = options.input.c_str();
  const char* out = options.output.c_str();
  int code;
  if (options.exportName == "pcm16") {
    code = audioWAV2PCM16(in, out);
  } else if (options.exportName == "au") {
    code = audioWAV2AU(in, out);
  } else {
    code = audioWAV2MP3(in, out, options.kbps);
  }
  return audioIsFailed(code) ? ReportFailure(options.input + " -> " + options.output, code) : 0;
}

int RunConvert(const Options& options) {
  AudioConverter converter(LibraryRegistry());
  const ResultCode code =
      converter.Convert(options.input.c_str(), options.output.c_str(), options.format.c_str(),
                        options.channels, static_cast<u32>(options.rate), kAutoFormat, kAutoFormat);
  return Failed(code) ? ReportFailure(options.input + " -> " + options.output, code) : 0;
}

}  // namespace
}  // namespace audio::cli

int main(int argc, char** argv) {
  using namespace audio::cli;
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "audioconv: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.quantizerSet) audio::SetQuantizerMode(options.quantizer);
  switch (options.action) {
    case Action::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case Action::kListFormats:
      return ListFormats();
    case Action::kInfo:
      return ShowInfo(options.input);
    case Action::kExport:
      return RunExport(options);
    case Action::kConvert:
      return RunConvert(options);
  }
  return 2;
}
