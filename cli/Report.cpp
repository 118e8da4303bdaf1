/*
 * Turns the outcome of one conversion into a report entry, renders it as one JSON object per line,
 * and appends lines to the report file. EntryFor picks the status in the order skipped, failed,
 * converted. Only for a converted input does it reopen the output through FramesInFile to count
 * its frames and add any cut-short warning. ReportLine writes the members in a fixed order.
 * ReportFile keeps the path it opened for its error messages.
 */
#include "cli/Report.h"

#include <cstdio>
#include <cstring>

#include "api/LibraryRegistry.h"
#include "cli/KeptQuality.h"
#include "cli/Text.h"
#include "core/FileReaderSource.h"
#include "core/FormatRegistry.h"

namespace audio::cli {
namespace {

std::string Hex(ResultCode code) {
  char text[16];
  // Always eight upper-case hex digits, so codes line up and compare as text.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

ReportEntry EntryFor(const std::string& input, const std::string& output,
                     const ConversionResult& result, double seconds) {
  ReportEntry entry;
  entry.input = input;
  entry.output = output;
  entry.code = result.code;
  entry.seconds = seconds;
  // Skipped is tested first, so a skipped result is reported as skipped whatever its code.
  if (result.skipped) {
    entry.status = "skipped";
    entry.message = result.reason;
  } else if (Failed(result.code)) {
    entry.status = "failed";
    entry.message = DescribeFailure(result.code, result.reason);
  } else {
    entry.status = "converted";
    entry.message = "ok";
    entry.framesKnown = FramesInFile(output, &entry.frames);
    entry.warning = CutShortJson(result);
  }
  return entry;
}

std::string ReportLine(const ReportEntry& entry, const std::string& host) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", entry.seconds);
  return "{\"input\":" + JsonBytesString(entry.input) +
         ",\"output\":" + JsonBytesString(entry.output) + ",\"status\":\"" + entry.status +
         "\",\"code\":\"" + Hex(entry.code) + "\",\"message\":" + JsonBytesString(entry.message) +
         ",\"seconds\":" + seconds +
         ",\"frames\":" + (entry.framesKnown ? std::to_string(entry.frames) : "null") +
         ",\"host\":" + JsonBytesString(host) + (entry.warning.empty() ? "" : "," + entry.warning) +
         "}\n";
}

// Both OpenSource and the reader's Open must succeed. The reader is released whether or not it
// opened, and *frames is written only when the length is known.
bool FramesInFile(const std::string& path, u64* frames) {
  FileReaderSource* reader = nullptr;
  ResultCode code = LibraryRegistry().OpenSource(&reader, path.c_str(), kAutoFormat);
  if (Succeeded(code)) code = reader->Open();
  const bool known = Succeeded(code) && reader->frames != kUnknownLength;
  if (known) *frames = reader->frames;
  if (reader != nullptr) reader->Release();
  return known;
}

bool ReportFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  int openError = 0;
  if (!file_.Open(path.c_str(), &openError)) {
    *error = "--report: cannot open " + path + " for appending: " + std::strerror(openError);
    return false;
  }
  return true;
}

bool ReportFile::Append(const std::string& line, std::string* error) {
  // A report that was never opened gives false and leaves error as it was.
  if (!file_.open()) return false;
  int writeError = 0;
  if (!file_.Append(line.data(), line.size(), &writeError)) {
    *error = "--report: cannot write to " + path_ + ": " + std::strerror(writeError);
    return false;
  }
  return true;
}

}  // namespace audio::cli
