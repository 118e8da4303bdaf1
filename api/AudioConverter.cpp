#include "api/AudioConverter.h"

#include <new>

#include "api/ChainBuilder.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "core/FormatRegistry.h"
#include "encoders/Mp2FileWriter.h"
#include "encoders/Mp3FileWriter.h"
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
    // A second core takes part of the work; the bytes written are the same
    // either way. An encoding writer does most of the work itself, so
    // everything before it goes to the worker; otherwise the reader (the
    // decoder, for MPEG input) does, and it goes alone.
    auto* readAhead = new (std::nothrow) ReadAheadMorph;
    if (readAhead == nullptr) {
      result = kOutOfMemory;
    } else if (dynamic_cast<Mp3FileWriter*>(sink) != nullptr ||
               dynamic_cast<Mp2FileWriter*>(sink) != nullptr) {
      InsertBefore(sink, readAhead);
    } else {
      InsertAfter(source, readAhead);
    }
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
