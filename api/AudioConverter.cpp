#include "api/AudioConverter.h"

#include <new>

#include "api/ChainBuilder.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/FormatRegistry.h"
#include "morphs/ReadAheadMorph.h"
#include "platform/FileIdentity.h"

namespace audio {

AudioConverter::AudioConverter(const FormatRegistry& registry) : registry_(registry) {}

ResultCode AudioConverter::OpenSource(FileReaderSource** out, const char* path, int formatIndex) {
  return registry_.OpenSource(out, path, formatIndex);
}

ResultCode AudioConverter::OpenSink(FileWriterSink** out, const char* path, const char* subFormat,
                                    int formatIndex) {
  return registry_.OpenSink(out, path, subFormat, formatIndex);
}

ResultCode AudioConverter::Convert(const char* inPath, const char* outPath, const char* subFormat,
                                   int channels, u32 rate, int srcIndex, int dstIndex) {
  if (inPath == nullptr || outPath == nullptr) return kInvalidParameter;
  FileReaderSource* source = nullptr;
  FileWriterSink* sink = nullptr;
  bool linked = false;

  ResultCode result = OpenSource(&source, inPath, srcIndex);
  if (Succeeded(result)) result = source->Open();
  // Creating the output truncates it; when it is the input under any name or
  // link, that would destroy the file being converted.
  if (Succeeded(result) && platform::IsSameExistingFile(inPath, outPath)) result = kCantCreateFile;
  if (Succeeded(result)) result = OpenSink(&sink, outPath, subFormat, dstIndex);
  if (Succeeded(result)) {
    result = BuildChain(source, sink, channels, rate);
    linked = sink->peer() != nullptr;
  }
  if (Succeeded(result) && ReadAheadEnabled()) {
    result = InsertReadAhead(source, sink);
  }
  if (Succeeded(result)) result = sink->Run();

  if (linked) {
    sink->Release();  // destroys every stage of the chain, the source last
  } else {
    if (sink != nullptr) sink->Release();
    if (source != nullptr) source->Release();
  }
  return result;
}

}  // namespace audio
