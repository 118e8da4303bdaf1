// The static description of one file format: how it is recognised, read and
// written.
#pragma once

#include "core/Types.h"
#include "platform/File.h"

namespace audio {

class Source;
class Sink;
struct FileFormatDesc;

using FileHandle = platform::FileHandle;

// Size of the file head the probes score.
constexpr u32 kProbeHeadSize = 4096;

// Scores the first kProbeHeadSize bytes of a file (zero-filled past its end);
// 0 means "not this format".
using ProbeFunction = int (*)(const u8* head);
// Creates a reader that owns `file`; null when out of memory.
using OpenReaderFunction = Source* (*)(FileHandle file, const char* path,
                                       const FileFormatDesc* desc);
// Creates a writer that owns `file`; null when out of memory.
using OpenWriterFunction = Sink* (*)(FileHandle file, const char* path, const char* subFormat,
                                     const FileFormatDesc* desc);

struct FileFormatDesc {
  // Reader: a pattern ("?" one character, "*" any rest); writer: the plain
  // extension.
  const char* extension = "";
  const char* description = "";
  ProbeFunction probe = nullptr;
  OpenReaderFunction openReader = nullptr;
  i32 readerVariant = 0;
  OpenWriterFunction openWriter = nullptr;
  // Zero-terminated names, the list ended by an empty name; null for readers.
  const char* subFormats = nullptr;
  i32 minChannels = 1;
  i32 maxChannels = 1000;
  i32 writerVariant = 0;
};

}  // namespace audio
