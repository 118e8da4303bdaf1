/*
 * Reports what a reader finds in each input, as labelled text or as a JSON array. Each input goes
 * through Open, which refuses non-regular files, has the registry pick a reader by content, then
 * lets that reader parse the file. The standard input is first spooled to a file, because readers
 * seek. OpenedInput releases its reader when destroyed, and ReaderVerdict reuses Open so that a
 * failed conversion can report the reader's own reason.
 */
#include "cli/Info.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "cli/Conversion.h"
#include "cli/MpegInfo.h"
#include "cli/StandardStreams.h"
#include "cli/Text.h"
#include "core/FileReaderSource.h"
#include "platform/PathQueries.h"

namespace audio::cli {

using platform::NotARegularFile;
using platform::WhyCannotRead;

namespace {

// A reader opened on one input; the failure and its reason otherwise.
struct OpenedInput {
  // Owned by this struct: the destructor releases it, so the reader is valid only while the
  // OpenedInput lives.
  FileReaderSource* reader = nullptr;
  ResultCode code = kOk;
  std::string reason;

  ~OpenedInput() {
    if (reader != nullptr) reader->Release();
  }
};

// Labels and values line up after the longest label, "average bit rate:".
constexpr int kLabelWidth = 17;

void Label(const std::string& name, const std::string& value) {
  std::printf("%-*s %s\n", kLabelWidth, (name + ":").c_str(), value.c_str());
}

// Keeps the first failure in `code`. Only kCantOpenFile and kUnsupportedFileFormat from the
// registry get a reason here, any other registry failure leaves it empty, and a failure of the
// reader's Open takes the reader's own refusal text.
void Open(const std::string& path, OpenedInput* input) {
  const std::string special = NotARegularFile(path);
  if (!special.empty()) {
    input->code = kCantOpenFile;
    input->reason = special;
    return;
  }
  input->code = LibraryRegistry().OpenSource(&input->reader, path.c_str(), kAutoFormat);
  if (Failed(input->code)) {
    if (input->code == kCantOpenFile) input->reason = WhyCannotRead(path);
    if (input->code == kUnsupportedFileFormat) input->reason = "no reader recognises the file";
    return;
  }
  input->code = input->reader->Open();
  if (Failed(input->code)) input->reason = input->reader->refusal();
}

// Seconds as frames over rate: 441000 frames at 44100 Hz give 10.0. The result is 0 when the rate
// is zero or the length unknown, which avoids dividing by zero.
double Duration(const FileReaderSource& reader) {
  return reader.rate != 0 && reader.frames != kUnknownLength
             ? static_cast<double>(reader.frames) / reader.rate
             : 0.0;
}

void PrintText(const std::string& path, FileReaderSource* reader) {
  char text[96];
  Label("path", path);
  Label("format", Latin1ToUtf8(reader->desc()->description));
  Label("sample format", reader->sampleFormat);
  std::snprintf(text, sizeof text, "%u (mask 0x%X)", reader->channels, reader->GetChannelMask());
  Label("channels", text);
  Label("rate", std::to_string(reader->rate) + " Hz");
  if (reader->frames == kUnknownLength) {
    Label("frames", "unknown");
  } else {
    std::snprintf(text, sizeof text, "%u (%.3f s)", reader->frames, Duration(*reader));
    Label("frames", text);
  }
  // MPEG details are printed only when ReadMpegInfo finds them in this reader.
  MpegInfo mpeg;
  if (ReadMpegInfo(reader, &mpeg)) {
    for (const auto& [name, value] : mpeg.TextLines()) Label(name, value);
  }
  // Tags print in index order, each only when the reader holds a value for it.
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (const char* value = reader->GetTag(tag)) Label(kTagNames[tag].text, AsUtf8(value));
  }
}

// Six fixed decimals: 10 seconds becomes "10.000000".
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string JsonObject(const std::string& path, const OpenedInput& input) {
  std::string out = "  {\n    \"path\": " + JsonBytesString(path);
  if (Failed(input.code)) {
    // DescribeFailure is given no reason here, so "error" holds only the message and hex code, and
    // the reason gets its own field.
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
  // An unknown length makes both the frame count and the duration JSON null rather than 0.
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
    // The input path is a file name like "path": its bytes must survive.
    const std::string value =
        tag == kTagInputPath ? JsonBytesString(text) : JsonString(AsUtf8(text));
    out += "      " + JsonString(kTagNames[tag].json) + ": " + value;
    first = false;
  }
  // When no tag was found, `first` is still true and the object closes as "{}".
  out += first ? "}" : "\n    }";
  return out + "\n  }";
}

}  // namespace

// The reason is empty when the reader accepted the file, or when the failure came with no reason.
ResultCode ReaderVerdict(const std::string& path, std::string* reason) {
  OpenedInput input;
  Open(path, &input);
  *reason = input.reason;
  return input.code;
}

int ShowInfo(const Options& options) {
  int status = 0;
  if (options.json) std::printf("[\n");
  // A failed input sets the status to 1 but does not stop the loop, so every input is still
  // reported.
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    // The readers seek: the standard input is read into a file first. The
    // reader, declared later, goes before the file.
    SpooledInput spool;
    OpenedInput input;
    if (!IsStandardStream(path)) {
      Open(path, &input);
    } else if (!spool.Fill(&input.reason)) {
      input.code = kCantReadFile;
    } else {
      Open(spool.path(), &input);
      if (input.reader != nullptr) spool.Unname(input.reader);
    }
    if (Failed(input.code)) status = 1;
    if (options.json) {
      // A comma follows every object but the last, keeping the array valid JSON.
      std::printf("%s%s", JsonObject(path, input).c_str(),
                  i + 1 < options.inputs.size() ? ",\n" : "\n");
      continue;
    }
    if (Failed(input.code)) {
      std::fprintf(stderr, "audioconv: %s: %s\n", path.c_str(),
                   DescribeFailure(input.code, input.reason).c_str());
      continue;
    }
    // Keyed on the index, so a blank line precedes every input after the first, even when the
    // first failed and printed only to the standard error.
    if (i > 0) std::printf("\n");
    PrintText(path, input.reader);
  }
  if (options.json) std::printf("]\n");
  return status;
}

}  // namespace audio::cli
