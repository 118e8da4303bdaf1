// An input that is no regular file (a FIFO, a socket, a device) is refused at
// once with "Couldn't open file": a FIFO would block the open until a writer
// came, /dev/zero would never end. Each call runs on a thread of its own with
// a generous fail-safe wait, so that a call that hangs fails the test instead
// of stopping it; the FIFO is then opened for writing to release it.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>

#include "api/Audio.h"
#include "platform/File.h"
#include "support/TestSupport.h"

namespace {

constexpr int kCantOpenFile = static_cast<int>(0x80040203u);

// A UNIX socket bound to a path, removed with it.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : path_(path) {
    ::unlink(path.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound_ = fd_ >= 0 &&
             ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 1) == 0;
  }
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool bound() const { return bound_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

struct Special {
  const char* what;
  std::string path;
  const char* reason;
};

struct Export {
  const char* name;
  std::function<int(const char*, const char*)> call;
};

TEST(SpecialFiles, AreRefusedAtOnceByEveryExport) {
  // Short relative names: a socket path must fit sun_path.
  const std::string fifo = "special.fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  BoundSocket socket("special.sock");
  ASSERT_TRUE(socket.bound());

  const Special inputs[] = {
      {"a FIFO", fifo, "not a regular file (a FIFO)"},
      {"a socket", "special.sock", "not a regular file (a socket)"},
      {"/dev/zero", "/dev/zero", "not a regular file (a character device)"},
      {"/dev/null", "/dev/null", "not a regular file (a character device)"},
  };
  const Export exports[] = {
      {"audioWAV2PCM16", audioWAV2PCM16},
      {"audioMP32PCM16", audioMP32PCM16},
      {"audioWAV2AU", audioWAV2AU},
      {"audioWAV2MP3", [](const char* in, const char* out) { return audioWAV2MP3(in, out, 64); }},
  };
  for (const Special& input : inputs) {
    SCOPED_TRACE(input.what);
    ASSERT_NE(audio::platform::NotRegularFileReason(input.path.c_str()), nullptr);
    EXPECT_STREQ(audio::platform::NotRegularFileReason(input.path.c_str()), input.reason);
    EXPECT_EQ(audio::platform::OpenFileForReading(input.path.c_str()),
              audio::platform::kInvalidFile);
    for (const Export& e : exports) {
      SCOPED_TRACE(e.name);
      const std::string output = std::string("special-out-") + e.name + ".wav";
      std::remove(output.c_str());
      auto call = std::async(std::launch::async,
                             [&] { return e.call(input.path.c_str(), output.c_str()); });
      // Only a fail-safe: a refusal takes no time at all.
      if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not return";
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
      EXPECT_EQ(call.get(), kCantOpenFile);
      EXPECT_FALSE(audio::test::FileExists(output)) << "nothing is created for a refused input";
    }
  }
  ::unlink(fifo.c_str());
}

TEST(SpecialFiles, RegularFilesAndFoldersHaveNoSuchReason) {
  const std::string file = "special-regular.bin";
  audio::test::WriteWholeFile(file, {1, 2, 3});
  EXPECT_EQ(audio::platform::NotRegularFileReason(file.c_str()), nullptr);
  EXPECT_EQ(audio::platform::NotRegularFileReason("."), nullptr);
  EXPECT_EQ(audio::platform::NotRegularFileReason("no-such-file"), nullptr);
  const audio::platform::FileHandle handle = audio::platform::OpenFileForReading(file.c_str());
  ASSERT_NE(handle, audio::platform::kInvalidFile);
  // The handle reads as any other: no non-blocking mode is left on it.
  unsigned char bytes[4] = {};
  std::uint32_t got = 0;
  EXPECT_TRUE(audio::platform::FileRead(handle, bytes, 4, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(::fcntl(static_cast<int>(handle), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(audio::platform::FileClose(handle));
  EXPECT_EQ(audio::platform::OpenFileForReading("."), audio::platform::kInvalidFile);
}

}  // namespace

#endif  // !_WIN32
