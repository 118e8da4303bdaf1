#include "platform/Thread.h"

#include <exception>
#include <utility>

namespace audio::platform {

AUDIO_THREAD_ENTRY void RunThreadBody(const std::function<void()>& body) {
  body();
}

Thread StartThread(std::function<void()> body) {
  Thread thread;
  if (!body) return thread;
  try {
    // The entry itself, not a wrapper of ours, is what the new thread calls,
    // so that none of our code runs before the stack is realigned.
    thread.thread_ = std::thread(&RunThreadBody, std::move(body));
  } catch (const std::exception&) {
    // No thread (std::system_error) or no memory for its state: not started.
  }
  return thread;
}

}  // namespace audio::platform
