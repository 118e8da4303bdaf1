// Feeds arbitrary bytes to every reader the library has: the first byte picks
// the file name's extension, the rest is the file. The stream is pulled
// through a sink that only checks what it receives. Any crash, hang, leak or
// out-of-bounds access is a fault.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "api/LibraryRegistry.h"
#include "core/FileReaderSource.h"
#include "core/PullSink.h"

namespace {

constexpr const char* kExtensions[] = {"wav", "au", "mp3", "mp2", "mp1", "mpa", "mpg", "bin"};

// Bounds the work per input: a header may announce far more audio than the
// file holds.
constexpr std::uint32_t kMaxFrames = 1u << 22;

class CheckingSink : public audio::PullSink {
 public:
  CheckingSink() : PullSink("Checking sink") {}
  audio::ResultCode Write(float** channels, audio::u32 frames) override {
    const auto [total, count, rate, block] = peer()->GetFormat();
    if (frames > block) __builtin_trap();  // a block larger than announced
    for (audio::u32 c = 0; c < count; ++c) {
      for (audio::u32 i = 0; i < frames; ++i) {
        if (std::isnan(channels[c][i])) __builtin_trap();
      }
    }
    received += frames;
    return received > kMaxFrames ? audio::kCancelled : audio::kOk;
  }
  std::uint64_t received = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path =
      "/tmp/audio-fuzz-input." + std::string(kExtensions[data[0] % std::size(kExtensions)]);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  audio::FileReaderSource* reader = nullptr;
  if (audio::Failed(
          audio::LibraryRegistry().OpenSource(&reader, path.c_str(), audio::kAutoFormat))) {
    return 0;
  }
  if (audio::Failed(reader->Open())) {
    reader->Release();
    return 0;
  }
  auto* sink = new CheckingSink();
  audio::Connect(reader, sink);
  sink->Run();
  sink->Release();
  return 0;
}
