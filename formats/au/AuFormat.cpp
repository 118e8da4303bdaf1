/*
 * Describes the Sun/NeXT/DEC AU format for the format registry. A probe recognises the header
 * magic in either byte order, and two factories create the reader and the writer. A constant
 * descriptor ties these to the .au extension, the shared sample format list and streaming support.
 * RegisterAuFormats hands the registry a pointer to that descriptor, which lives for the whole
 * program.
 */
#include "formats/au/AuFormat.h"

#include <new>

#include "core/SampleFormat.h"
#include "formats/au/AuFileReader.h"
#include "formats/au/AuFileWriter.h"
#include "formats/au/AuHeader.h"

namespace audio {

// The byte order that ParseAuMagic finds is discarded here. Only whether the magic matched decides
// the score, so any AU header scores as certain.
int ProbeAu(const u8* head) {
  bool bigEndian;
  return ParseAuMagic(head, &bigEndian) ? kProbeScoreCertain : kProbeScoreNone;
}

// Returns null instead of throwing when memory runs out. The reader reads nothing until its Open
// is called.
FileReaderSource* OpenAuReader(FileHandle file, const char* path, const FileFormatDesc* desc) {
  return new (std::nothrow) AuFileReader(file, path, desc);
}

// Like the reader factory, this returns null instead of throwing when allocation fails.
FileWriterSink* OpenAuWriter(FileHandle file, const char* path, const WriterSettings& settings,
                             const FileFormatDesc* desc) {
  return new (std::nothrow) AuFileWriter(file, path, settings, desc);
}

namespace {

// Constant-initialised, so that it is complete before any registration that
// runs while the library loads.
constexpr FileFormatDesc kAuFormat = FileFormatDesc()
                                         .WithExtension("au")
                                         .WithDescription("Sun,NeXT,DEC Audio file")
                                         .WithProbe(ProbeAu)
                                         .WithOpenReader(OpenAuReader)
                                         .WithOpenWriter(OpenAuWriter)
                                         .WithSubFormats(kSampleFormatList)
                                         .WithStreaming();

}  // namespace

const FileFormatDesc& AuFormatDesc() {
  return kAuFormat;
}

void RegisterAuFormats(FormatRegistry& registry) {
  registry.RegisterFormat(&AuFormatDesc());
}

}  // namespace audio
