// The process-wide list of file formats, sorted by extension and description,
// and the look-ups over it.
#pragma once

#include <cstdint>

#include "core/FileFormatDesc.h"
#include "core/ResultCode.h"

namespace audio {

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
  // kInvalidFile; `confidence` may be null.
  int DetectFormat(const char* path, FileHandle file, int* confidence) const;
  // Index of the first writer whose extension equals the path's, or -1.
  int FindWriterByExtension(const char* path) const;
  // Advances *index to the next writer at or after it.
  bool NextWriterFormat(int* index, const char** extension, const char** description) const;
  bool GetWriterSubFormat(int index, int subIndex, const char** name, int* maxChannels,
                          int* minChannels) const;

  // Opens an input file and creates its reader (formatIndex -2: detect).
  ResultCode OpenSource(Source** out, const char* path, int formatIndex) const;
  // Creates an output file and its writer (formatIndex -2: by extension).
  ResultCode OpenSink(Sink** out, const char* path, const char* subFormat, int formatIndex) const;

 private:
  int count_ = 0;
  int capacity_ = 0;
  const FileFormatDesc** entries_ = nullptr;
};

// The registry the library fills at load time.
FormatRegistry& GlobalRegistry();

// The part of `path` after its last "."; empty when it has none.
const char* PathExtension(const char* path);
// Case-insensitive comparison of ASCII letters, like strcasecmp.
int CompareNoCase(const char* a, const char* b);
// The name score of a reader's extension pattern: 3 for a match, 1 for an
// empty pattern, 0 otherwise.
int MatchExtensionPattern(const char* pattern, const char* extension);

}  // namespace audio
