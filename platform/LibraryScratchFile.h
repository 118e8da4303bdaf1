// A scratch file for an outside library that opens files by a narrow name:
// when the file it should rewrite has a name the library cannot spell, the
// bytes go through this one instead.
#pragma once

#include <string>

namespace audio::platform {

class LibraryScratchFile {
 public:
  // Creates an empty file in the temporary folder; path() stays empty when
  // none could be made.
  LibraryScratchFile();
  // Removes the file.
  ~LibraryScratchFile();
  LibraryScratchFile(const LibraryScratchFile&) = delete;
  LibraryScratchFile& operator=(const LibraryScratchFile&) = delete;

  // On Windows ASCII only, so that the same bytes name the file to the
  // library's narrow calls and to ours in either path encoding.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace audio::platform
