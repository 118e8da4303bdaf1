#ifndef _WIN32

#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/LibraryScratchFile.h"
#include "platform/StandardStreams.h"

namespace audio::platform {

LibraryScratchFile::LibraryScratchFile() {
  // Names are bytes here, so any folder's name reaches the library as it is.
  const std::string pattern = TemporaryFolder() + "/audio-scratch-XXXXXX";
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
