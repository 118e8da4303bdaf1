// File operations built only on the host-specific calls of File.h, shared by
// every host.
#include "platform/File.h"

namespace audio::platform {

std::string FileErrorText(int error) {
  // 512 bytes is room for the system's text; DescribeFileError cuts a longer one to fit.
  char text[512];
  DescribeFileError(error, text, sizeof text);
  return text;
}

std::uint32_t ReadAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t size,
                     int* error) {
  if (size == 0) return 0;
  if (FileSeek(file, static_cast<std::int64_t>(offset), SeekOrigin::kBegin) < 0) {
    if (error != nullptr && *error == 0) *error = LastFileError();
    return 0;
  }
  std::uint32_t total = 0;
  while (total < size) {
    std::uint32_t got = 0;
    if (!FileRead(file, static_cast<unsigned char*>(buffer) + total, size - total, &got)) {
      if (error != nullptr && *error == 0) *error = LastFileError();
      // A failed read may still count bytes it delivered before the error (the POSIX FileRead
      // keeps them), so they join the total before stopping.
      total += got;
      break;
    }
    // Zero bytes means the end of the file: asking 100 bytes of a 60-byte remainder reads 60, then
    // 0, and returns 60.
    if (got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace audio::platform
