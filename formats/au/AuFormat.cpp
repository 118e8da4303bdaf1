#include "formats/au/AuFormat.h"

#include <new>

#include "core/SampleFormat.h"
#include "formats/au/AuFileReader.h"
#include "formats/au/AuFileWriter.h"
#include "formats/au/AuHeader.h"

namespace audio {

int ProbeAu(const u8* head) {
  bool bigEndian;
  return ParseAuMagic(head, &bigEndian) ? 6 : 0;
}

Source* OpenAuReader(FileHandle file, const char* path, const FileFormatDesc* desc) {
  return new (std::nothrow) AuFileReader(file, path, desc);
}

Sink* OpenAuWriter(FileHandle file, const char* path, const char* subFormat,
                   const FileFormatDesc* desc) {
  return new (std::nothrow) AuFileWriter(file, path, subFormat, desc);
}

const FileFormatDesc& AuFormatDesc() {
  static const FileFormatDesc desc = [] {
    FileFormatDesc d;
    d.extension = "au";
    d.description = "Sun,NeXT,DEC Audio file";
    d.probe = ProbeAu;
    d.openReader = OpenAuReader;
    d.openWriter = OpenAuWriter;
    d.subFormats = kSampleFormatList;
    return d;
  }();
  return desc;
}

void RegisterAuFormats(FormatRegistry& registry) {
  registry.RegisterFormat(&AuFormatDesc());
}

}  // namespace audio
