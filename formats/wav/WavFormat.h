// The WAV descriptor: probe, factories and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// 6 when the head is a RIFF WAVE file, else 0.
int ProbeWav(const u8* head);
Source* OpenWavReader(FileHandle file, const char* path, const FileFormatDesc* desc);
Sink* OpenWavWriter(FileHandle file, const char* path, const char* subFormat,
                    const FileFormatDesc* desc);

// The descriptor "wav", "Microsoft Waveform file".
const FileFormatDesc& WavFormatDesc();
void RegisterWavFormats(FormatRegistry& registry);

}  // namespace audio
