// The AU reader and writer run on files built as bytes.
#pragma once

#include <string>

#include "formats/au/AuFileReader.h"
#include "formats/au/AuFormat.h"
#include "support/AuFileBuilder.h"
#include "support/FakeStages.h"
#include "support/FileStages.h"

namespace audio::test {

using OpenedAu = OpenedReader<AuFileReader>;

inline OpenedAu OpenAuBytes(const Bytes& bytes, const std::string& name = "fixture.au") {
  return OpenReaderOnBytes<AuFileReader>(bytes, name, AuFormatDesc());
}

inline ResultCode WriteAu(Source* source, const std::string& path, const char* subFormat) {
  return RunWriter(source, path, subFormat, AuFormatDesc());
}

}  // namespace audio::test
