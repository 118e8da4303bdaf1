// "-" as the input or the output of one conversion: the standard input is
// spooled to a temporary file, since the readers seek, and the standard output
// is handed to the writer as a stream it never seeks on.
#pragma once

#include <cstdint>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Progress.h"
#include "platform/File.h"
#include "platform/StandardStreams.h"
#include "platform/TempOutput.h"

namespace audio {
class FileReaderSource;
}

namespace audio::cli {

using platform::TempOutput;

using platform::DuplicateStandardOutput;
using platform::ReadStandardInput;
using platform::StandardOutputIs;
using platform::TemporaryFolder;

// The name that stands for the standard input or output.
bool IsStandardStream(const std::string& path);

// The name that chooses the writer of a "-" output: "-.wav" for --ext wav or
// --to pcm16, "-.au" for --to au, "-.mp3" for --to mp3; empty when neither
// option says.
std::string StreamTypeName(const Options& options);

// Why the writer the options choose for `typeName` cannot write to a stream,
// as a usage error; empty when it can (or there is no such writer).
std::string StreamMisfit(const Options& options, const std::string& typeName);

// The standard input, copied to a temporary file that the interrupt clean-up
// knows and that goes when this object does. The file's name ends in the
// extension of the reader whose probe likes its first bytes best, so that a
// stream that only a name would otherwise tell (MPEG audio without a tag)
// is recognised as a file of that name is.
class SpooledInput {
 public:
  // Copies all of the standard input; false with the reason when it cannot
  // or when the input is empty.
  bool Fill(std::string* reason);
  const std::string& path() const { return file_.tempPath(); }
  // Gives a reader of the spooled file the input's name: "-" as its input
  // path, and no title where it took the spool's name for one.
  void Unname(FileReaderSource* reader) const;

 private:
  TempOutput file_;
};

// The title a reader takes from the spool's path: its name without the last
// extension.
std::string SpoolTitle(const std::string& spoolPath);

// The progress stage of a conversion from the standard input: the reader
// took the temporary file's path for the input's path and, lacking a title,
// its name for the title; the output carries neither.
class SpooledInputMorph : public ProgressMorph {
 public:
  SpooledInputMorph(ProgressLine* line, const std::string& spoolPath);
  const char* GetTag(int index) override;

 private:
  std::string spoolName_;
};

// The extension of the reader whose probe scores `head` (kProbeHeadSize
// bytes, zero-filled) highest, at least as a valid frame header near the
// start does; empty when none does.
std::string ExtensionByContent(const unsigned char* head);

// Copies the file `path` to the standard output; false with the reason when a
// read or a write fails.
bool CopyToStandardOutput(const std::string& path, std::string* reason);

}  // namespace audio::cli
