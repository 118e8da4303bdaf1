// Every thread of the library starts through platform::StartThread, whose
// entry realigns the stack: the body runs with the 16-byte alignment SSE2
// code counts on, even when the system (or whatever called the entry) left
// the stack aligned to 4 bytes only, as 32-bit Windows may.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/Thread.h"

namespace audio::platform {
namespace {

#if defined(_WIN32) && defined(__i386__)

// The stack pointer modulo 16 at the call of this function: 0 where the
// caller's stack was aligned as the compiler's own calls keep it. (A local
// aligned to 16 would not show it: there the compiler realigns the stack of
// the function that holds it.)
extern "C" std::uint32_t ThreadTestStackOffset();
asm(R"(
    .text
    .globl _ThreadTestStackOffset
_ThreadTestStackOffset:
    leal 4(%esp), %eax
    andl $15, %eax
    ret
)");

#else

// Elsewhere the calling convention promises 16 at every call: a local the
// compiler aligns to 16 is where it believes, 0 modulo 16.
__attribute__((noinline)) std::uint32_t ThreadTestStackOffset() {
  alignas(16) unsigned char probe[16] = {};
  // Through a volatile, so that the compiler cannot take the answer from
  // the alignment it believes in.
  unsigned char* volatile address = probe;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) % 16);
}

#endif

TEST(ThreadStart, RunsTheBodyOnANewThreadAlignedAndJoinsIt) {
  std::thread::id ranOn;
  std::uint32_t misalignment = 99;
  {
    Thread thread = StartThread([&] {
      ranOn = std::this_thread::get_id();
      misalignment = ThreadTestStackOffset();
    });
    ASSERT_TRUE(thread.joinable());
  }  // joined here
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(misalignment, 0u);
}

TEST(ThreadStart, AThreadMovedOrReplacedIsJoinedOnce) {
  // The replacing thread starts before the first is joined: both may run.
  std::atomic<int> runs{0};
  Thread first = StartThread([&] { ++runs; });
  Thread moved = std::move(first);
  EXPECT_FALSE(first.joinable());
  ASSERT_TRUE(moved.joinable());
  // Little overlap of the two threads, which an emulator copes badly with.
  while (runs.load() == 0) std::this_thread::yield();
  moved = StartThread([&] { runs += 10; });  // joins the first before it is replaced
  moved.Join();
  EXPECT_FALSE(moved.joinable());
  EXPECT_EQ(runs, 11);
  // Nothing to run starts nothing.
  EXPECT_FALSE(StartThread(std::function<void()>()).joinable());
}

#if defined(_WIN32) && defined(__i386__)

// Calls fn(argument) (cdecl) with the stack pointer at `offset` modulo 16 at
// the call instruction, where the compiler's own calls have 0, and records
// the offset it really had.
extern "C" void ThreadTestCallAtStackOffset(const void* fn, std::uint32_t offset,
                                            const void* argument);
extern "C" {
std::uint32_t threadTestOffsetAtCall = 99;
}

// Aligns down to 16, then leaves room so that after the argument is pushed
// the stack pointer is `offset` past a multiple of 16.
asm(R"(
    .text
    .globl _ThreadTestCallAtStackOffset
_ThreadTestCallAtStackOffset:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    movl $12, %edx
    subl 12(%ebp), %edx
    andl $15, %edx
    subl %edx, %esp
    pushl 16(%ebp)
    movl %esp, %edx
    andl $15, %edx
    movl %edx, _threadTestOffsetAtCall
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");

std::uint32_t lastMisalignment = 99;

// The same probe entered directly, without the mark: shows that the calls
// below really hand over a misaligned stack.
void UnmarkedEntry(const std::function<void()>* body) {
  (*body)();
}

TEST(ThreadStart, TheEntryRealignsAStackLeftAtAnyOffset) {
  const std::function<void()> body = [] { lastMisalignment = ThreadTestStackOffset(); };
  for (const std::uint32_t offset : {0u, 4u, 8u, 12u}) {
    SCOPED_TRACE(offset);
    threadTestOffsetAtCall = 99;
    lastMisalignment = 99;
    ThreadTestCallAtStackOffset(reinterpret_cast<const void*>(&RunThreadBody), offset, &body);
    EXPECT_EQ(threadTestOffsetAtCall, offset);
    EXPECT_EQ(lastMisalignment, 0u);

    lastMisalignment = 99;
    ThreadTestCallAtStackOffset(reinterpret_cast<const void*>(&UnmarkedEntry), offset, &body);
    EXPECT_EQ(lastMisalignment, offset);
  }
}

#else

TEST(ThreadStart, TheEntryRealignsAStackLeftAtAnyOffset) {
  GTEST_SKIP() << "only 32-bit Windows threads may start with a misaligned stack";
}

#endif

}  // namespace
}  // namespace audio::platform
