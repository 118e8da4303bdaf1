#include "cli/Info.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "cli/Conversion.h"
#include "cli/MpegInfo.h"
#include "cli/OutputFile.h"
#include "cli/Text.h"
#include "core/FileReaderSource.h"

namespace audio::cli {
namespace {

// A reader opened on one input; the failure and its reason otherwise.
struct OpenedInput {
  FileReaderSource* reader = nullptr;
  ResultCode code = kOk;
  std::string reason;

  ~OpenedInput() {
    if (reader != nullptr) reader->Release();
  }
};

void Open(const std::string& path, OpenedInput* input) {
  input->code = LibraryRegistry().OpenSource(&input->reader, path.c_str(), kAutoFormat);
  if (Failed(input->code)) {
    if (input->code == kCantOpenFile) input->reason = WhyCannotRead(path);
    if (input->code == kUnsupportedFileFormat) input->reason = "no reader recognises the file";
    return;
  }
  input->code = input->reader->Open();
  if (Failed(input->code)) input->reason = input->reader->refusal();
}

double Duration(const FileReaderSource& reader) {
  return reader.rate != 0 && reader.frames != kUnknownLength
             ? static_cast<double>(reader.frames) / reader.rate
             : 0.0;
}

void PrintText(const std::string& path, FileReaderSource* reader) {
  std::printf("path:          %s\n", path.c_str());
  std::printf("format:        %s\n", Latin1ToUtf8(reader->desc()->description).c_str());
  std::printf("sample format: %s\n", reader->sampleFormat);
  std::printf("channels:      %u (mask 0x%X)\n", reader->channels, reader->GetChannelMask());
  std::printf("rate:          %u Hz\n", reader->rate);
  if (reader->frames == kUnknownLength) {
    std::printf("frames:        unknown\n");
  } else {
    std::printf("frames:        %u (%.3f s)\n", reader->frames, Duration(*reader));
  }
  MpegInfo mpeg;
  if (ReadMpegInfo(reader, &mpeg)) {
    for (const auto& [name, value] : mpeg.TextLines()) {
      std::printf("%-14s %s\n", (name + ":").c_str(), value.c_str());
    }
  }
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (const char* text = reader->GetTag(tag)) {
      std::printf("%-14s %s\n", kTagNames[tag].text, AsUtf8(text).c_str());
    }
  }
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string JsonObject(const std::string& path, const OpenedInput& input) {
  std::string out = "  {\n    \"path\": " + JsonString(AsUtf8(path));
  if (Failed(input.code)) {
    out += ",\n    \"error\": " + JsonString(AsUtf8(DescribeFailure(input.code, {})));
    out += ",\n    \"code\": " + std::to_string(static_cast<unsigned>(input.code));
    if (!input.reason.empty()) out += ",\n    \"reason\": " + JsonString(AsUtf8(input.reason));
    return out + "\n  }";
  }
  FileReaderSource* reader = input.reader;
  out += ",\n    \"format\": " + JsonString(reader->desc()->extension);
  out += ",\n    \"description\": " + JsonString(Latin1ToUtf8(reader->desc()->description));
  out += ",\n    \"sampleFormat\": " + JsonString(AsUtf8(reader->sampleFormat));
  out += ",\n    \"channels\": " + std::to_string(reader->channels);
  out += ",\n    \"channelMask\": " + std::to_string(reader->GetChannelMask());
  out += ",\n    \"rate\": " + std::to_string(reader->rate);
  if (reader->frames == kUnknownLength) {
    out += ",\n    \"frames\": null,\n    \"durationSeconds\": null";
  } else {
    out += ",\n    \"frames\": " + std::to_string(reader->frames);
    out += ",\n    \"durationSeconds\": " + Number(Duration(*reader));
  }
  MpegInfo mpeg;
  if (ReadMpegInfo(reader, &mpeg)) out += ",\n    \"mpeg\": " + mpeg.Json("    ");
  out += ",\n    \"tags\": {";
  bool first = true;
  for (int tag = 0; tag < kTagCount; ++tag) {
    const char* text = reader->GetTag(tag);
    if (text == nullptr) continue;
    out += first ? "\n" : ",\n";
    out += "      " + JsonString(kTagNames[tag].json) + ": " + JsonString(AsUtf8(text));
    first = false;
  }
  out += first ? "}" : "\n    }";
  return out + "\n  }";
}

}  // namespace

int ShowInfo(const Options& options) {
  int status = 0;
  if (options.json) std::printf("[\n");
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    OpenedInput input;
    Open(path, &input);
    if (Failed(input.code)) status = 1;
    if (options.json) {
      std::printf("%s%s", JsonObject(path, input).c_str(),
                  i + 1 < options.inputs.size() ? ",\n" : "\n");
      continue;
    }
    if (Failed(input.code)) {
      std::fprintf(stderr, "audioconv: %s: %s\n", path.c_str(),
                   DescribeFailure(input.code, input.reason).c_str());
      continue;
    }
    if (i > 0) std::printf("\n");
    PrintText(path, input.reader);
  }
  if (options.json) std::printf("]\n");
  return status;
}

}  // namespace audio::cli
