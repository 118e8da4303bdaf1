// A 32-bit Windows host may call the exports with the stack aligned to 4
// bytes only, as the platform's calling convention promises no more (a host
// built by another compiler often does). The library realigns where its SSE
// code needs it; every export must give the same results whatever the
// alignment at the call.
#include <gtest/gtest.h>

#if defined(_WIN32) && defined(__i386__)

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HostFiles.h"
#include "HostLibrary.h"

// Calls fn(a, b, c) (cdecl) with the stack pointer at `offset` modulo 16 at
// the call instruction, and records the offset it really had.
extern "C" int HostCallAtStackOffset(const void* fn, std::uint32_t offset, std::uintptr_t a,
                                     std::uintptr_t b, std::uintptr_t c);
extern "C" {
std::uint32_t hostStackOffsetAtCall = 99;
}

// Aligns down to 16, then leaves room so that after the three arguments are
// pushed the stack pointer is `offset` past a multiple of 16.
asm(R"(
    .text
    .globl _HostCallAtStackOffset
_HostCallAtStackOffset:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    movl $4, %edx
    subl 12(%ebp), %edx
    andl $15, %edx
    subl %edx, %esp
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    movl %esp, %edx
    andl $15, %edx
    movl %edx, _hostStackOffsetAtCall
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");

namespace host {
namespace {

std::uintptr_t Word(const char* text) {
  return reinterpret_cast<std::uintptr_t>(text);
}

class StackAlignmentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bool ok = false;
    const Bytes layer3 = ReadFile(std::string(AUDIO_HOST_VECTORS_DIR) + "/l3-si_huff.bit", &ok);
    inputsMade_ =
        ok && WriteFile("align.wav", WavFile(2, 44100, 11025)) && WriteFile("align.mp3", layer3);
  }

  void SetUp() override {
    ASSERT_TRUE(library_.loaded());
    ASSERT_TRUE(inputsMade_);
  }

  const void* Export(const char* name) const {
    const void* fn = library_.Find<const void*>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  static bool inputsMade_;
  Library library_;
};

bool StackAlignmentTest::inputsMade_ = false;

const std::uint32_t kOffsets[] = {0, 4, 8, 12};

TEST_F(StackAlignmentTest, TheCallerSetsTheOffsetAsAsked) {
  const void* isFailed = Export("audioIsFailed");
  ASSERT_NE(isFailed, nullptr);
  for (std::uint32_t offset : kOffsets) {
    hostStackOffsetAtCall = 99;
    EXPECT_EQ(HostCallAtStackOffset(isFailed, offset, 0x80040203u, 0, 0), 1);
    EXPECT_EQ(hostStackOffsetAtCall, offset);
  }
}

TEST_F(StackAlignmentTest, ConversionsWriteTheSameBytesAtEveryOffset) {
  const struct {
    const char* exportName;
    const char* input;
    const char* output;
    std::uintptr_t kbps;
  } cases[] = {
      // Resampling to 22050 Hz and to 8000 Hz, and MPEG decoding: the SSE
      // code of the library.
      {"audioWAV2PCM16", "align.wav", "align-pcm16.wav", 0},
      {"audioWAV2AU", "align.wav", "align-mulaw.au", 0},
      {"audioMP32PCM16", "align.mp3", "align-mp3.wav", 0},
      {"audioWAV2AU", "align.mp3", "align-mp3.au", 0},
      // Whatever this host has for an encoder, the answer does not change.
      {"audioWAV2MP3", "align.wav", "align.mp3.mp3", 64},
  };
  for (const auto& c : cases) {
    const void* fn = Export(c.exportName);
    ASSERT_NE(fn, nullptr);
    // The compiler's own call first, as the reference.
    std::remove(c.output);
    const int expected = c.kbps == 0 ? library_.Find<ConvertFn>(c.exportName)(c.input, c.output)
                                     : library_.Find<ConvertMp3Fn>(c.exportName)(
                                           c.input, c.output, static_cast<int>(c.kbps));
    const Bytes reference = ReadFile(c.output);
    if (c.kbps == 0) {
      EXPECT_EQ(expected, 0) << c.exportName << " " << c.input;
      EXPECT_GT(reference.size(), 1000u) << c.output;
    }
    for (std::uint32_t offset : kOffsets) {
      std::remove(c.output);
      EXPECT_EQ(HostCallAtStackOffset(fn, offset, Word(c.input), Word(c.output), c.kbps), expected)
          << c.exportName << " at offset " << offset;
      EXPECT_EQ(hostStackOffsetAtCall, offset);
      EXPECT_TRUE(ReadFile(c.output) == reference) << c.output << " at offset " << offset;
    }
  }
}

TEST_F(StackAlignmentTest, ResultCodesAndMessagesAreTheSameAtEveryOffset) {
  const void* isFailed = Export("audioIsFailed");
  const void* message = Export("audioGetErrorMsg");
  ASSERT_NE(isFailed, nullptr);
  ASSERT_NE(message, nullptr);
  for (std::uint32_t offset : kOffsets) {
    for (std::uint32_t code : {0u, 1u, 0x80040203u, 0x80040211u, 0xFFFFFFFFu}) {
      EXPECT_EQ(HostCallAtStackOffset(isFailed, offset, code, 0, 0), code >= 0x80000000u ? 1 : 0)
          << std::hex << code << " at offset " << offset;
      std::vector<char> at(64, 'x');
      EXPECT_EQ(HostCallAtStackOffset(message, offset, code,
                                      reinterpret_cast<std::uintptr_t>(at.data()), 40),
                1);
      std::vector<char> plain(64, 'x');
      library_.Find<GetErrorMsgFn>("audioGetErrorMsg")(static_cast<int>(code), plain.data(), 40);
      EXPECT_TRUE(at == plain) << std::hex << code << " at offset " << std::dec << offset;
    }
  }
}

}  // namespace
}  // namespace host

#endif
