// A format's real reader and writer run the way the library runs them: a
// reader opened on bytes put in a scratch file, a writer run behind a source,
// and everything a source gives pulled out.
#pragma once

#include <memory>
#include <string>

#include "core/FileFormatDesc.h"
#include "core/FileReaderSource.h"
#include "core/FileWriterSink.h"
#include "platform/File.h"
#include "support/Bytes.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"
#include "support/WriterSettingsFor.h"

namespace audio::test {

// A reader of type `Reader`, and what its Open gave.
template <typename Reader>
struct OpenedReader {
  std::unique_ptr<Reader> reader;
  ResultCode result = kOk;
};

// Writes `bytes` to the scratch file `name` and opens the reader of `desc`,
// a `Reader`, on it.
template <typename Reader>
OpenedReader<Reader> OpenReaderOnBytes(const Bytes& bytes, const std::string& name,
                                       const FileFormatDesc& desc) {
  const std::string path = ScratchPath(name);
  WriteWholeFile(path, bytes);
  OpenedReader<Reader> opened;
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  opened.reader.reset(static_cast<Reader*>(desc.openReader(file, path.c_str(), &desc)));
  opened.result = opened.reader->Open();
  return opened;
}

// Runs the writer of `desc` in `subFormat` on `path` behind `source`.
inline ResultCode RunWriter(Source* source, const std::string& path, const char* subFormat,
                            const FileFormatDesc& desc) {
  const platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  std::unique_ptr<Sink> writer(
      desc.openWriter(file, path.c_str(), SettingsFor(&desc, subFormat), &desc));
  Connect(source, writer.get());
  return writer->Run();
}

// Pulls every sample out of a source that was opened successfully.
inline ResultCode Drain(Source* source, CollectingSink* sink) {
  Connect(source, sink);
  return sink->Run();
}

inline std::string TagText(Source* source, int index) {
  const char* text = source->GetTag(index);
  return text != nullptr ? text : "";
}

}  // namespace audio::test
