// A file that several processes append whole lines to: each append is one
// write made under a lock on the whole file.
#pragma once

#include <cstddef>

namespace audio::platform {

class LockedAppendFile {
 public:
  LockedAppendFile() = default;
  ~LockedAppendFile();
  LockedAppendFile(const LockedAppendFile&) = delete;
  LockedAppendFile& operator=(const LockedAppendFile&) = delete;

  // Opens (creates) `path` for appending; false with the errno value in
  // `*error` when the system refuses.
  [[nodiscard]] bool Open(const char* path, int* error);
  bool open() const { return fd_ >= 0; }

  // Appends `size` bytes at the file's end with one write, holding a lock on
  // the whole file where the file system has locks. Bytes that went out in
  // part (a full disk) are cut away again before the lock goes, so that the
  // next append does not join them. False with the errno value in `*error`
  // (ENOSPC for a short write) when the write failed.
  [[nodiscard]] bool Append(const char* data, std::size_t size, int* error);

 private:
  int fd_ = -1;
};

}  // namespace audio::platform
