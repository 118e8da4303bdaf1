/*
 * Supplies the WAV entry of the format registry. A probe recognises RIFF or RF64 headers with the
 * WAVE form type, and factories allocate the reader and writer without throwing. One constant
 * descriptor ties these together, and RegisterWavFormats hands it to the registry by address.
 */
#include "formats/wav/WavFormat.h"

#include <cstring>
#include <new>

#include "core/SampleFormat.h"
#include "formats/wav/WavReader.h"
#include "formats/wav/WavWriter.h"

namespace audio {

int ProbeWav(const u8* head) {
  // Reads bytes 0 to 11 of head, so the caller must supply at least twelve bytes; the size field
  // at offset 4 is not checked.
  const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0;
  return riff && std::memcmp(head + 8, "WAVE", 4) == 0 ? kProbeScoreCertain : kProbeScoreNone;
}

FileReaderSource* OpenWavReader(FileHandle file, const char* path, const FileFormatDesc* desc) {
  // Gives null when allocation fails instead of throwing.
  return new (std::nothrow) WavReader(file, path, desc);
}

FileWriterSink* OpenWavWriter(FileHandle file, const char* path, const WriterSettings& settings,
                              const FileFormatDesc* desc) {
  return new (std::nothrow) WavWriter(file, path, settings, desc);
}

namespace {

// Constant-initialised, so that it is complete before any registration that
// runs while the library loads.
constexpr FileFormatDesc kWavFormat = FileFormatDesc()
                                          .WithExtension("wav")
                                          .WithDescription("Microsoft Waveform file")
                                          .WithProbe(ProbeWav)
                                          .WithOpenReader(OpenWavReader)
                                          .WithOpenWriter(OpenWavWriter)
                                          .WithSubFormats(kSampleFormatList)
                                          .WithStreaming();

}  // namespace

const FileFormatDesc& WavFormatDesc() {
  return kWavFormat;
}

void RegisterWavFormats(FormatRegistry& registry) {
  registry.RegisterFormat(&WavFormatDesc());
}

}  // namespace audio
