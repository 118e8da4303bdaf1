// The settings a test hands a writer it opens itself, as a host fills them:
// the sub-format looked up by name in the writer's list once, and the
// library's current quantizer mode (RoundingQuantizerTest sets it).
#pragma once

#include "core/FileFormatDesc.h"
#include "core/FormatRegistry.h"
#include "core/Quantizer.h"

namespace audio::test {

inline WriterSettings SettingsFor(const FileFormatDesc* desc, const char* subFormat) {
  WriterSettings settings;
  settings.subFormat = desc != nullptr ? SubFormatNamed(desc->subFormats, subFormat) : nullptr;
  settings.quantizerMode = GetQuantizerMode();
  return settings;
}

// Fills a conversion request's writer the way a host does from its texts:
// the registry's writer `writerIndex` (kAutoFormat: the one of the output's
// extension, left null when there is none), its entry of the sub-format
// `name`, and the library's current quantizer mode.
template <typename Request>
void ChooseByName(Request* request, const FormatRegistry& registry, const char* name,
                  int writerIndex = kAutoFormat) {
  const FileFormatDesc* writer = nullptr;
  if (Failed(registry.WriterAt(request->outPath, writerIndex, &writer))) writer = nullptr;
  request->writer = writer;
  request->subFormat = writer != nullptr ? SubFormatNamed(writer->subFormats, name) : nullptr;
  request->quantizerMode = GetQuantizerMode();
}

}  // namespace audio::test
