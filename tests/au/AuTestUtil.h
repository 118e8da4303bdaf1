// Builds AU files as bytes and opens them with the reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/SampleFormat.h"
#include "formats/au/AuFileReader.h"
#include "formats/au/AuFileWriter.h"
#include "formats/au/AuFormat.h"
#include "platform/File.h"
#include "support/FakeStages.h"
#include "support/TestSupport.h"

namespace audio::test {

using Bytes = std::vector<u8>;

// Appends v most significant byte first, so 0x00001F40 (8000) becomes 00 00 1F 40.
inline void PutBe32(Bytes& b, u32 v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
// Appends v least significant byte first, so 8000 becomes 40 1F 00 00.
inline void PutLe32(Bytes& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void Append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}
// Reads four bytes at `at` as a big-endian value; the caller must keep at + 3 inside b.
inline u32 GetBe32(const Bytes& b, size_t at) {
  return (u32{b[at]} << 24) | (u32{b[at + 1]} << 16) | (u32{b[at + 2]} << 8) | u32{b[at + 3]};
}

// The defaults describe a 16-bit mono 8000 Hz file with no annotation and a data size of 0, which
// the reader takes as reaching to the end of the file.
struct AuFields {
  u32 dataOffset = 24;
  u32 dataSize = 0;
  u32 encoding = 3;
  u32 rate = 8000;
  u32 channels = 1;
};

// A header with `magic` (which decides the byte order of the fields).
inline Bytes AuHeaderBytes(const Bytes& magic, bool bigEndian, const AuFields& f) {
  Bytes b = magic;
  // The five fields follow the magic in this order, so a 4-byte magic gives the 24-byte header.
  for (u32 v : {f.dataOffset, f.dataSize, f.encoding, f.rate, f.channels}) {
    if (bigEndian) {
      PutBe32(b, v);
    } else {
      PutLe32(b, v);
    }
  }
  return b;
}

inline const Bytes kSndMagic = {0x2E, 0x73, 0x6E, 0x64};
inline const Bytes kDnsMagic = {0x64, 0x6E, 0x73, 0x2E};

struct OpenedAu {
  std::unique_ptr<AuFileReader> reader;
  ResultCode result = kOk;
};

// Writes the bytes to a scratch file named `name`, opens it, and keeps both the reader and the
// result of Open, so a test can check either.
inline OpenedAu OpenAuBytes(const Bytes& bytes, const std::string& name = "fixture.au") {
  const std::string path = ScratchPath(name);
  WriteWholeFile(path, bytes);
  OpenedAu opened;
  const platform::FileHandle file = platform::OpenFileForReading(path.c_str());
  opened.reader.reset(
      static_cast<AuFileReader*>(OpenAuReader(file, path.c_str(), &AuFormatDesc())));
  opened.result = opened.reader->Open();
  return opened;
}

inline ResultCode WriteAu(Source* source, const std::string& path, const char* subFormat) {
  const platform::FileHandle file = platform::CreateFileForWriting(path.c_str());
  std::unique_ptr<Sink> writer(OpenAuWriter(file, path.c_str(), subFormat, &AuFormatDesc()));
  // The source is connected first; Run then returns the writer's result.
  Connect(source, writer.get());
  return writer->Run();
}

inline ResultCode Drain(Source* source, CollectingSink* sink) {
  Connect(source, sink);
  return sink->Run();
}

inline std::string TagText(Source* source, int index) {
  const char* text = source->GetTag(index);
  // A missing tag reads as an empty string.
  return text != nullptr ? text : "";
}

}  // namespace audio::test
