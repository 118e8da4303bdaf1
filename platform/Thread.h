// Starts every thread of the library and of the tool. The first function a
// new thread runs carries the entry mark, so that the code below it may
// count on the stack alignment SSE2 needs even where the system starts
// threads with less (32-bit Windows).
#pragma once

#include <functional>
#include <thread>

#include "platform/ThreadEntry.h"

namespace audio::platform {

// A started thread; joins it when it goes out of scope.
class Thread {
 public:
  Thread() = default;
  ~Thread() { Join(); }
  Thread(Thread&& other) noexcept = default;
  Thread& operator=(Thread&& other) noexcept {
    if (this != &other) {
      Join();
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when no thread was started, or it was joined.
  bool joinable() const { return thread_.joinable(); }
  // Waits for the body to return; nothing when not joinable.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  friend Thread StartThread(std::function<void()> body);
  std::thread thread_;
};

// Runs `body` on a new thread. Never throws: the Thread is not joinable
// when no thread (or no memory for it) could be had, and the body did not run.
Thread StartThread(std::function<void()> body);

// What a thread started above runs first: realigns the stack, then runs
// `body`. Declared here so that a test can call it from a misaligned stack.
AUDIO_THREAD_ENTRY void RunThreadBody(const std::function<void()>& body);

}  // namespace audio::platform
