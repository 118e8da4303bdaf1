#include "formats/wav/WavFormat.h"

#include <cstring>
#include <new>

#include "core/SampleFormat.h"
#include "formats/wav/WavReader.h"
#include "formats/wav/WavWriter.h"

namespace audio {

int ProbeWav(const u8* head) {
  const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0;
  return riff && std::memcmp(head + 8, "WAVE", 4) == 0 ? 6 : 0;
}

Source* OpenWavReader(FileHandle file, const char* path, const FileFormatDesc* desc) {
  return new (std::nothrow) WavReader(file, path, desc);
}

Sink* OpenWavWriter(FileHandle file, const char* path, const char* subFormat,
                    const FileFormatDesc* desc) {
  return new (std::nothrow) WavWriter(file, path, subFormat, desc);
}

const FileFormatDesc& WavFormatDesc() {
  static const FileFormatDesc desc = [] {
    FileFormatDesc d;
    d.extension = "wav";
    d.description = "Microsoft Waveform file";
    d.probe = ProbeWav;
    d.openReader = OpenWavReader;
    d.openWriter = OpenWavWriter;
    d.subFormats = kSampleFormatList;
    return d;
  }();
  return desc;
}

void RegisterWavFormats(FormatRegistry& registry) {
  registry.RegisterFormat(&WavFormatDesc());
}

}  // namespace audio
