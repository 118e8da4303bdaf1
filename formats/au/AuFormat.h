// The AU descriptor: probe, factories and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// 6 when the head starts with one of the four AU magics, else 0.
int ProbeAu(const u8* head);
Source* OpenAuReader(FileHandle file, const char* path, const FileFormatDesc* desc);
Sink* OpenAuWriter(FileHandle file, const char* path, const char* subFormat,
                   const FileFormatDesc* desc);

// The descriptor "au", "Sun,NeXT,DEC Audio file".
const FileFormatDesc& AuFormatDesc();
void RegisterAuFormats(FormatRegistry& registry);

}  // namespace audio
