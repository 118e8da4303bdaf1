// The MPEG figures --info shows for an MPEG audio file: version, layer,
// mode, bit rate, the Xing/Info header and the gapless figures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/FileReaderSource.h"

namespace audio::cli {

struct MpegInfo {
  std::vector<std::pair<std::string, std::string>> text;  // name, value
  std::string json;                                       // the object's members

  const std::vector<std::pair<std::string, std::string>>& TextLines() const { return text; }
  std::string Json(const std::string& indent) const;
};

// False when `reader` does not read MPEG audio.
bool ReadMpegInfo(FileReaderSource* reader, MpegInfo* info);

}  // namespace audio::cli
