// The process-wide list of file formats, sorted by extension and description,
// and the look-ups over it.
#pragma once

#include <cstdint>

#include "core/FileFormatDesc.h"
#include "core/ResultCode.h"

namespace audio {

// Format index meaning "choose automatically": by name and content for the
// input, by extension for the output.
constexpr int kAutoFormat = -2;

// What an extension pattern scores against a file's extension.
constexpr int kNameScoreMismatch = 0;
constexpr int kNameScoreEmptyPattern = 1;
constexpr int kNameScoreMatch = 3;
// The least name and content score together at which a reader is chosen.
constexpr int kDetectThreshold = 4;
// The best score there is, the 100 % of the detection confidence.
constexpr int kDetectBestScore = kNameScoreMatch + kProbeScoreCertain;

class FormatRegistry {
 public:
  FormatRegistry() = default;
  ~FormatRegistry();
  FormatRegistry(const FormatRegistry&) = delete;
  FormatRegistry& operator=(const FormatRegistry&) = delete;

  // Inserts in sorted order; registering the same descriptor twice has no
  // effect.
  void RegisterFormat(const FileFormatDesc* desc);
  void Clear();

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  const FileFormatDesc* GetEntry(int index) const { return entries_[index]; }

  // Index of the best-scoring reader for a file, or -1. `file` may be
  // kInvalidFile; `confidence` may be null. A failed read of the file's
  // first bytes, or of the seek back to its start, sets `*readError` as
  // platform::ReadAt does.
  int DetectFormat(const char* path, FileHandle file, int* confidence,
                   int* readError = nullptr) const;
  // Index of the first writer whose extension equals the path's, or -1.
  int FindWriterByExtension(const char* path) const;
  // Advances *index to the next writer at or after it.
  bool NextWriterFormat(int* index, const char** extension, const char** description) const;
  bool GetWriterSubFormat(int index, int subIndex, const char** name, int* maxChannels,
                          int* minChannels) const;

  // Opens an input file and creates its reader (kAutoFormat: detect).
  [[nodiscard]] ResultCode OpenSource(FileReaderSource** out, const char* path,
                                      int formatIndex) const;
  // Creates an output file and its writer (kAutoFormat: by extension).
  [[nodiscard]] ResultCode OpenSink(FileWriterSink** out, const char* path,
                                    const WriterSettings& settings, int formatIndex) const;
  // Creates the writer for an output that is already open, a stream it must
  // not seek on (kAutoFormat: by the extension of `path`, which names the
  // output's type). Takes `file` over, also on failure; a writer whose
  // descriptor does not stream is refused with kUnsupportedFileFormat.
  [[nodiscard]] ResultCode OpenStreamSink(FileWriterSink** out, FileHandle file, const char* path,
                                          const WriterSettings& settings, int formatIndex) const;
  // The writer of `formatIndex` (kAutoFormat: by the extension of `path`):
  // kUnsupportedFileFormat when no writer has that extension,
  // kInvalidParameter for an index without a writer.
  [[nodiscard]] ResultCode WriterAt(const char* path, int formatIndex,
                                    const FileFormatDesc** desc) const;

 private:
  int count_ = 0;
  int capacity_ = 0;
  const FileFormatDesc** entries_ = nullptr;
};

// Creates an output file and the writer `desc` describes.
[[nodiscard]] ResultCode OpenWriter(FileWriterSink** out, const FileFormatDesc* desc,
                                    const char* path, const WriterSettings& settings);
// The same for an output that is already open, a stream it must not seek on;
// takes `file` over, also on failure. A writer whose descriptor does not
// stream is refused with kUnsupportedFileFormat.
[[nodiscard]] ResultCode OpenStreamWriter(FileWriterSink** out, const FileFormatDesc* desc,
                                          FileHandle file, const char* path,
                                          const WriterSettings& settings);

// The part of `path` after its last "."; empty when it has none.
const char* PathExtension(const char* path);
// Case-insensitive comparison of ASCII letters, like strcasecmp.
int CompareNoCase(const char* a, const char* b);
// The name score of a reader's extension pattern: kNameScoreMatch,
// kNameScoreEmptyPattern or kNameScoreMismatch.
int MatchExtensionPattern(const char* pattern, const char* extension);

}  // namespace audio
