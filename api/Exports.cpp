// The six functions a host calls.
#include <cstring>

#include "api/Audio.h"
#include "api/AudioConverter.h"
#include "api/LibraryRegistry.h"
#include "core/Quantizer.h"
#include "core/SampleFormat.h"

namespace audio {
namespace {

constexpr int kOneChannel = 1;

// One channel at `rate` through `writer` (null: the extension's) and its
// entry `subFormat`, with the library's current quantizer mode.
[[nodiscard]] ResultCode ConvertWith(const char* inPath, const char* outPath,
                                     const FileFormatDesc* writer, const SubFormat* subFormat,
                                     u32 rate) {
  ConversionRequest request;
  request.inPath = inPath;
  request.outPath = outPath;
  request.writer = writer;
  request.subFormat = subFormat;
  request.quantizerMode = GetQuantizerMode();
  request.channels = kOneChannel;
  request.rate = rate;
  // The fixed exports write the tags they always wrote.
  request.tags = TagWriting::kClassic;
  return AudioConverter(LibraryRegistry()).Convert(request);
}

// The same with the sub-format `name` of the writer the output's extension
// selects.
[[nodiscard]] ResultCode ConvertNamed(const char* inPath, const char* outPath, const char* name,
                                      u32 rate) {
  const FileFormatDesc* writer = nullptr;
  // A path without a writer of its type fails in the conversion, after the
  // input was read.
  if (outPath != nullptr && Failed(LibraryRegistry().WriterAt(outPath, kAutoFormat, &writer))) {
    writer = nullptr;
  }
  const SubFormat* entry = writer != nullptr ? SubFormatNamed(writer->subFormats, name) : nullptr;
  return ConvertWith(inPath, outPath, writer, entry, rate);
}

// The first sub-format of an "mp3" writer whose bit rate is `kbps`, in
// registry order, with that writer. False when none has it.
bool FindMp3SubFormat(int kbps, const SubFormat** entry, const FileFormatDesc** writer) {
  const FormatRegistry& registry = LibraryRegistry();
  if (kbps <= 0) return false;
  const char* extension = nullptr;
  const char* description = nullptr;
  for (int i = 0; registry.NextWriterFormat(&i, &extension, &description); ++i) {
    if (std::strcmp(extension, "mp3") != 0) continue;
    const SubFormat* list = registry.GetEntry(i)->subFormats;
    for (; list != nullptr && list->name != nullptr; ++list) {
      if (list->kbps == kbps) {
        *entry = list;
        *writer = registry.GetEntry(i);
        return true;
      }
    }
  }
  return false;
}

}  // namespace
}  // namespace audio

extern "C" {

AUDIO_EXPORT int AUDIO_CALL audioWAV2AU(const char* inPath, const char* outPath) {
  return audio::ConvertNamed(inPath, outPath, audio::kMuLawName, 8000);
}

AUDIO_EXPORT int AUDIO_CALL audioWAV2MP3(const char* inPath, const char* outPath, int kbps) {
  const audio::SubFormat* subFormat = nullptr;
  const audio::FileFormatDesc* writer = nullptr;
  const bool found = audio::FindMp3SubFormat(kbps, &subFormat, &writer);
  // Every MP3 conversion, and every later conversion of the process, rounds
  // without dither.
  audio::SetQuantizerMode(0);
  if (!found) return audio::kUnknownError;
  return audio::ConvertWith(inPath, outPath, writer, subFormat, 22050);
}

AUDIO_EXPORT int AUDIO_CALL audioWAV2PCM16(const char* inPath, const char* outPath) {
  return audio::ConvertNamed(inPath, outPath, audio::kPcm16Name, 22050);
}

// One function under two names. The DLL's module definition exports
// audioWAV2PCM16 a second time under this name; elsewhere it is an alias.
#if !defined(_WIN32)
AUDIO_EXPORT int AUDIO_CALL audioMP32PCM16(const char* inPath, const char* outPath)
    __attribute__((alias("audioWAV2PCM16")));
#elif !defined(AUDIO_BUILDING_LIBRARY)
int AUDIO_CALL audioMP32PCM16(const char* inPath, const char* outPath) {
  return audioWAV2PCM16(inPath, outPath);
}
#endif

AUDIO_EXPORT int AUDIO_CALL audioIsFailed(int code) {
  return code < 0 ? 1 : 0;
}

AUDIO_EXPORT int AUDIO_CALL audioGetErrorMsg(int code, char* buffer, int size) {
  // A host that passes no room gets nothing written.
  if (buffer == nullptr || size < 1) return 1;
  std::strncpy(buffer, audio::ResultMessage(code), static_cast<size_t>(size));
  buffer[size - 1] = '\0';
  return 1;
}

}  // extern "C"
