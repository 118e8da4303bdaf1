// The WAV descriptor: probe, factories and registration.
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"

namespace audio {

// kProbeScoreCertain when the head is a RIFF WAVE file, else kProbeScoreNone.
int ProbeWav(const u8* head);
FileReaderSource* OpenWavReader(FileHandle file, const char* path, const FileFormatDesc* desc);
FileWriterSink* OpenWavWriter(FileHandle file, const char* path, const WriterSettings& settings,
                              const FileFormatDesc* desc);

// The descriptor "wav", "Microsoft Waveform file".
const FileFormatDesc& WavFormatDesc();
void RegisterWavFormats(FormatRegistry& registry);

}  // namespace audio
