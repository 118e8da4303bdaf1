// The AU descriptor: probe, factories and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// kProbeScoreCertain when the head starts with one of the four AU magics,
// else kProbeScoreNone.
int ProbeAu(const u8* head);
FileReaderSource* OpenAuReader(FileHandle file, const char* path, const FileFormatDesc* desc);
FileWriterSink* OpenAuWriter(FileHandle file, const char* path, const WriterSettings& settings,
                             const FileFormatDesc* desc);

// The descriptor "au", "Sun,NeXT,DEC Audio file".
const FileFormatDesc& AuFormatDesc();
void RegisterAuFormats(FormatRegistry& registry);

}  // namespace audio
