// The exports as the host sees them, through the static library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/Audio.h"
#include "api/LibraryRegistry.h"
#include "support/TestSupport.h"
#include "support/WavFileBuilder.h"

namespace {

// audioIsFailed returns 1 only for codes that are negative as a signed int. Zero and a positive
// code such as 1 count as success. 0x80040205 has its top bit set, so it casts to a negative int
// and counts as failure.
TEST(Exports, IsFailedLooksAtTheSign) {
  EXPECT_EQ(audioIsFailed(0), 0);
  EXPECT_EQ(audioIsFailed(1), 0);
  EXPECT_EQ(audioIsFailed(static_cast<int>(0x80040205u)), 1);
  EXPECT_EQ(audioIsFailed(-1), 1);
}

// Each code is paired with the text it must produce. Any non-negative code, 5 as well as 0, reads
// as "No error". Failure codes without their own entry, such as 0x8004020F, 0x80040213 and
// 0x80000000, fall back to "Unknown error".
TEST(Exports, ErrorMessages) {
  const struct {
    unsigned code;
    const char* message;
  } cases[] = {
      {0, "No error"},
      {5, "No error"},
      {0x80040200u, "Unknown error"},
      {0x80040201u, "Invalid parameter"},
      {0x80040202u, "Out of memory"},
      {0x80040203u, "Couldn't open file"},
      {0x80040204u, "Couldn't create file"},
      {0x80040205u, "Couldn't read from file"},
      {0x80040206u, "Couldn't write to file"},
      {0x80040207u, "Invalid operation sequence"},
      {0x80040208u, "Unsupported data format"},
      {0x80040209u, "Unsupported channel format"},
      {0x8004020Au, "Unsupported file format"},
      {0x8004020Bu, "Unsupported compression type"},
      {0x8004020Cu, "File is corrupt or not of the expected format"},
      {0x8004020Du, "Invalid or corrupted file"},
      {0x8004020Eu, "The file does not contain any audio data"},
      {0x8004020Fu, "Unknown error"},
      {0x80040210u, "Missing required component"},
      {0x80040211u, "Operation cancelled"},
      {0x80040213u, "Unknown error"},
      {0x80000000u, "Unknown error"},
  };
  // The 64-byte buffer holds every message in the table, the longest being 45 characters, so each
  // comparison sees the whole text. The call returns 1 whether or not the code is known.
  for (const auto& c : cases) {
    char buffer[64];
    EXPECT_EQ(audioGetErrorMsg(static_cast<int>(c.code), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, c.message) << std::hex << c.code;
  }
}

TEST(Exports, ErrorMessageCopyIsBounded) {
  char buffer[16];
  std::fill(buffer, buffer + 16, 'x');
  // A size of 8 allows 7 characters plus the terminating zero, so "Couldn't open file" is cut to
  // "Couldn'". Byte 8 keeps its fill.
  EXPECT_EQ(audioGetErrorMsg(static_cast<int>(0x80040203u), buffer, 8), 1);
  EXPECT_STREQ(buffer, "Couldn'");
  EXPECT_EQ(buffer[8], 'x');  // nothing past the given size

  std::fill(buffer, buffer + 16, 'x');
  // A size of 1 leaves room only for the terminator: the result is an empty string, and the next
  // byte is not touched.
  EXPECT_EQ(audioGetErrorMsg(static_cast<int>(0x80040203u), buffer, 1), 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');

  std::fill(buffer, buffer + 16, 'x');
  // A zero or negative size, or a null buffer, writes nothing, and the call still returns 1.
  EXPECT_EQ(audioGetErrorMsg(0, buffer, 0), 1);
  EXPECT_EQ(audioGetErrorMsg(0, buffer, -5), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(audioGetErrorMsg(0, nullptr, 10), 1);
}

// All three exports give the same code for a missing input, "Couldn't open file" in the messages
// table. The output path is checked once, after all three, so no export may have created it.
TEST(Exports, MissingInputCreatesNoOutput) {
  const std::string out = audio::test::ScratchPath("never-written.wav");
  EXPECT_EQ(static_cast<unsigned>(audioWAV2PCM16("no-such-input.wav", out.c_str())), 0x80040203u);
  EXPECT_EQ(static_cast<unsigned>(audioMP32PCM16("no-such-input.mp3", out.c_str())), 0x80040203u);
  EXPECT_EQ(static_cast<unsigned>(audioWAV2AU("no-such-input.wav", out.c_str())), 0x80040203u);
  EXPECT_FALSE(audio::test::FileExists(out));
}

// The input exists, but its extension matches no reader. The code is "Unsupported file format",
// and no output is created.
TEST(Exports, UnknownInputFormatIsRefused) {
  const std::string in = audio::test::ScratchPath("mystery.xyz");
  audio::test::WriteWholeFile(in, std::vector<std::uint8_t>(64, 0x11));
  const std::string out = audio::test::ScratchPath("mystery-out.wav");
  EXPECT_EQ(static_cast<unsigned>(audioWAV2PCM16(in.c_str(), out.c_str())), 0x8004020Au);
  EXPECT_FALSE(audio::test::FileExists(out));
}

// A mono 16-bit 8000 Hz WAV of `frames` frames of silence.
audio::test::Bytes TinyWav(std::uint32_t frames) {
  // 100 frames at 8000 Hz are 12.5 ms of silence. Only the output side varies in the test that
  // uses it.
  return audio::test::Pcm16Wave(1, 8000, std::vector<audio::i16>(frames, 0));
}

// Each output name is tried with both audioWAV2PCM16 and audioWAV2AU, and both must return the
// same code.
TEST(Exports, OutputFormatsThatCannotTakeTheSubFormat) {
  const std::string in = audio::test::ScratchPath("tiny.wav");
  audio::test::WriteWholeFile(in, TinyWav(100));
  const struct {
    const char* output;
    unsigned code;
    bool created;
  } cases[] = {
      // The encoder writers have no "PCM 16-bit" or "mu-Law": the file is
      // created, then the writer refuses the sub-format.
      {"refused.mp3", 0x80040208u, true},
      {"refused.mp2", 0x80040208u, true},
      // No writer at all: refused before anything is created.
      {"refused.xyz", 0x8004020Au, false},
  };
  for (const auto& c : cases) {
    const std::string out = audio::test::ScratchPath(c.output);
    EXPECT_EQ(static_cast<unsigned>(audioWAV2PCM16(in.c_str(), out.c_str())), c.code) << c.output;
    EXPECT_EQ(audio::test::FileExists(out), c.created) << c.output;
    if (c.created) {
      // A writer that refuses the sub-format leaves its file zero bytes long.
      EXPECT_TRUE(audio::test::ReadWholeFile(out).empty()) << c.output;
    }
    // The file is removed so that audioWAV2AU starts with no output present. Only its code is
    // checked, not whether it created a file.
    std::remove(out.c_str());
    EXPECT_EQ(static_cast<unsigned>(audioWAV2AU(in.c_str(), out.c_str())), c.code) << c.output;
  }
}

// A null input or output path gives "Invalid parameter".
TEST(Exports, NullPathsAreRefused) {
  EXPECT_EQ(static_cast<unsigned>(audioWAV2PCM16(nullptr, "x.wav")), 0x80040201u);
  EXPECT_EQ(static_cast<unsigned>(audioWAV2AU("x.wav", nullptr)), 0x80040201u);
}

}  // namespace
