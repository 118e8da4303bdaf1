// The record of a batch (--report FILE): one JSON line per input as it
// finishes, appended under a lock, so that the processes of many nodes can
// share one report on a local or a network file system.
#pragma once

#include <string>

#include "cli/Conversion.h"
#include "core/ResultCode.h"
#include "core/Types.h"
#include "platform/AppendFile.h"

namespace audio::cli {

struct ReportEntry {
  std::string input;
  std::string output;
  const char* status = "converted";  // "converted", "skipped" or "failed"
  ResultCode code = kOk;
  std::string message;
  double seconds = 0;
  u64 frames = 0;  // in the output as its reader finds it
  bool framesKnown = false;
  // A converted input that held less than its header announced: the
  // "warning" member; empty otherwise.
  std::string warning;
};

// The entry of an input that `result` says was skipped, converted or failed;
// a converted one with the frames its output holds.
ReportEntry EntryFor(const std::string& input, const std::string& output,
                     const ConversionResult& result, double seconds);

// The line of one entry, with its line break: input, output, status, code
// ("0x80040203"), message, seconds, frames (null when not known), host and,
// for an input cut short, the warning with the announced and found lengths.
// Bytes of names and messages that are not UTF-8 are kept as \udcXX escapes.
std::string ReportLine(const ReportEntry& entry, const std::string& host);

// The frames the file at `path` holds as the library's reader finds them;
// false when it cannot be read or does not say.
bool FramesInFile(const std::string& path, u64* frames);

class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Opens (creates) the report for appending. On failure `error` says why.
  bool Open(const std::string& path, std::string* error);
  bool open() const { return file_.open(); }
  // Appends one line with one write while holding a lock on the whole file
  // (a writer of another process waits). Only one thread may call it at a
  // time. On failure `error` says why, and a line written in part is cut
  // away again: the report holds whole lines only.
  bool Append(const std::string& line, std::string* error);

 private:
  std::string path_;
  platform::LockedAppendFile file_;
};

}  // namespace audio::cli
