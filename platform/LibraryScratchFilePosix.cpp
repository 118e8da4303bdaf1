#ifndef _WIN32

#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/LibraryScratchFile.h"
#include "platform/StandardStreams.h"

namespace audio::platform {
namespace {

bool IsAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

LibraryScratchFile::LibraryScratchFile() {
  std::string folder = TemporaryFolder();
  if (!IsAscii(folder)) folder = "/tmp";
  const std::string pattern = folder + "/audio-scratch-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int file = ::mkstemp(name.data());
  if (file < 0) return;
  ::close(file);
  path_ = name.data();
}

LibraryScratchFile::~LibraryScratchFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace audio::platform

#endif
