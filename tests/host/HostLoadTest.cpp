// The library as a host sees it: loaded at run time, every function found by
// its exported name, nothing linked at build time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostLibrary.h"

namespace {

using host::CloseLibrary;
using host::ConvertFn;
using host::ConvertMp3Fn;
using host::GetErrorMsgFn;
using host::IsFailedFn;
using host::kLibraryName;
using host::Lookup;
using host::OpenLibrary;

// These are the six names a host looks up; the first test checks that each one resolves.
const char* const kExportNames[] = {"audioWAV2AU",    "audioWAV2MP3",  "audioWAV2PCM16",
                                    "audioMP32PCM16", "audioIsFailed", "audioGetErrorMsg"};

class HostTest : public ::testing::Test {
 protected:
  // Loads the library once for the whole suite and keeps it open until TearDownTestSuite, so a
  // function pointer found in one test stays valid. The dlerror text is printed here because SetUp
  // only names the path.
  static void SetUpTestSuite() {
    library_ = OpenLibrary(kLibraryName);
#if !defined(_WIN32)
    if (library_ == nullptr) std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
#endif
  }
  static void TearDownTestSuite() {
    if (library_ != nullptr) CloseLibrary(library_);
    // Resetting to null lets a later run of the suite load the library again.
    library_ = nullptr;
  }

  void SetUp() override {
    // Every test stops here when loading failed, so no test ever calls Lookup on a null handle.
    ASSERT_NE(library_, nullptr) << "cannot load " << kLibraryName;
  }

  template <typename Fn>
  static Fn Find(const char* name) {
    // The result is null when the name is not exported.
    return reinterpret_cast<Fn>(Lookup(library_, name));
  }

  static IsFailedFn IsFailed() {
    return Find<IsFailedFn>("audioIsFailed");
  }
  static GetErrorMsgFn GetErrorMsg() {
    return Find<GetErrorMsgFn>("audioGetErrorMsg");
  }

  // The message as the host gets it through a roomy buffer.
  static std::string Message(int code) {
    char buffer[128];
    // The buffer is prefilled with 'x' so that a missing terminator shows up in the last-byte
    // check below.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetErrorMsg()(code, buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
    return buffer;
  }

  static void* library_;
};

void* HostTest::library_ = nullptr;

// Gives the int with the same bits as the unsigned result code; 0x80040203 becomes a negative int.
int Code(std::uint32_t bits) {
  return static_cast<int>(bits);
}

TEST_F(HostTest, FindsEverySixExportsByName) {
  for (const char* name : kExportNames) {
    EXPECT_NE(Lookup(library_, name), nullptr) << name;
  }
  // Names are exported as they are written, with no decoration.
  EXPECT_EQ(Lookup(library_, "_audioIsFailed"), nullptr);
  // "@4" is the decoration a stdcall function with a 4-byte argument would carry.
  EXPECT_EQ(Lookup(library_, "audioIsFailed@4"), nullptr);
}

TEST_F(HostTest, Mp3ToPcm16IsTheSameFunctionAsWavToPcm16) {
  void* wav = Lookup(library_, "audioWAV2PCM16");
  ASSERT_NE(wav, nullptr);
  // Equal addresses show that one function is exported under both names.
  EXPECT_EQ(Lookup(library_, "audioMP32PCM16"), wav);
}

TEST_F(HostTest, IsFailedIsTrueForNegativeCodesOnly) {
  const struct {
    std::uint32_t code;
    int failed;
  } cases[] = {
      {0, 0},          {1, 0},          {5, 0},          {0x7FFFFFFF, 0},
      {0x80040205, 1}, {0x80040200, 1}, {0x80000000, 1}, {0xFFFFFFFF, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFailed()(Code(c.code)), c.failed) << std::hex << c.code;
  }
}

TEST_F(HostTest, EveryResultCodeHasItsMessage) {
  const struct {
    std::uint32_t code;
    const char* message;
  } table[] = {
      {0x80040200, "Unknown error"},
      {0x80040201, "Invalid parameter"},
      {0x80040202, "Out of memory"},
      {0x80040203, "Couldn't open file"},
      {0x80040204, "Couldn't create file"},
      {0x80040205, "Couldn't read from file"},
      {0x80040206, "Couldn't write to file"},
      {0x80040207, "Invalid operation sequence"},
      {0x80040208, "Unsupported data format"},
      {0x80040209, "Unsupported channel format"},
      {0x8004020A, "Unsupported file format"},
      {0x8004020B, "Unsupported compression type"},
      {0x8004020C, "File is corrupt or not of the expected format"},
      {0x8004020D, "Invalid or corrupted file"},
      {0x8004020E, "The file does not contain any audio data"},
      {0x80040210, "Missing required component"},
      {0x80040211, "Operation cancelled"},
  };
  // 0x8004020F is absent from this table; the next test expects it to read as "Unknown error".
  for (const auto& row : table) {
    EXPECT_EQ(Message(Code(row.code)), row.message) << std::hex << row.code;
  }
}

TEST_F(HostTest, SuccessIsNoErrorAndStrangeFailuresAreUnknown) {
  const struct {
    std::uint32_t code;
    const char* message;
  } cases[] = {
      {0, "No error"},
      {1, "No error"},
      {5, "No error"},
      {0x7FFFFFFF, "No error"},
      // The gap in the table, just past its end, other families.
      {0x8004020F, "Unknown error"},
      {0x80040212, "Unknown error"},
      {0x80040213, "Unknown error"},
      {0x800401FF, "Unknown error"},
      {0x80000000, "Unknown error"},
      {0xFFFFFFFF, "Unknown error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Message(Code(c.code)), c.message) << std::hex << c.code;
  }
}

// The buffer as the library left it; bytes past `size` keep their 'x'.
std::vector<char> MessageBytes(GetErrorMsgFn getErrorMsg, int code, int size, int* result) {
  // The buffer has 80 bytes, more than any size passed in, so the bytes past `size` can be checked
  // for 'x'.
  std::vector<char> buffer(80, 'x');
  *result = getErrorMsg(code, buffer.data(), size);
  return buffer;
}

TEST_F(HostTest, MessagesAreCutToTheBufferAndZeroTerminated) {
  int result = 0;
  std::vector<char> buffer = MessageBytes(GetErrorMsg(), Code(0x80040203), 8, &result);
  EXPECT_EQ(result, 1);
  // A size of 8 holds 7 characters and the zero.
  EXPECT_EQ(std::string(buffer.data(), 8), std::string("Couldn'\0", 8));
  EXPECT_EQ(buffer[8], 'x');

  buffer = MessageBytes(GetErrorMsg(), Code(0x80040203), 1, &result);
  EXPECT_EQ(result, 1);
  // A size of 1 leaves room for the terminator only.
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x');

  // Exactly the message's length: the last character gives way to the zero.
  buffer = MessageBytes(GetErrorMsg(), 0, 8, &result);
  EXPECT_EQ(std::string(buffer.data(), 8), std::string("No erro\0", 8));
  EXPECT_EQ(buffer[8], 'x');
}

TEST_F(HostTest, ShortMessagesFillTheRestOfTheBufferWithZeros) {
  int result = 0;
  const std::vector<char> buffer = MessageBytes(GetErrorMsg(), 0, 64, &result);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(buffer.data(), "No error");
  // "No error" fills bytes 0 to 7, and every byte from the terminator up to the given size is
  // zero.
  for (int i = 8; i < 64; ++i) EXPECT_EQ(buffer[i], '\0') << "byte " << i;
  EXPECT_EQ(buffer[64], 'x');
}

TEST_F(HostTest, NoRoomIsRefusedWithoutWriting) {
  // A null buffer still returns 1, whatever size is given.
  EXPECT_EQ(GetErrorMsg()(Code(0x80040203), nullptr, 64), 1);
  EXPECT_EQ(GetErrorMsg()(Code(0x80040203), nullptr, 0), 1);
  // Zero and negative sizes must leave all 80 bytes as 'x'.
  for (int size : {0, -1, -64}) {
    int result = 0;
    const std::vector<char> buffer = MessageBytes(GetErrorMsg(), Code(0x80040203), size, &result);
    EXPECT_EQ(result, 1) << "size " << size;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(80, 'x')) << "size " << size;
  }
}

bool Exists(const char* path) {
  if (std::FILE* file = std::fopen(path, "rb")) {
    std::fclose(file);
    return true;
  }
  return false;
}

TEST_F(HostTest, MissingInputFailsToOpenAndCreatesNoOutput) {
  const char* const kMissing = "no-such-input.wav";
  // Removing the input first keeps a file left from an earlier run from standing in for the
  // missing input.
  std::remove(kMissing);
  const struct {
    const char* exportName;
    const char* output;
  } cases[] = {
      {"audioWAV2PCM16", "host-pcm16.wav"},
      {"audioMP32PCM16", "host-mp3-pcm16.wav"},
      {"audioWAV2AU", "host-mulaw.au"},
  };
  for (const auto& c : cases) {
    // Removing the output first makes the Exists check reflect this call only.
    std::remove(c.output);
    const ConvertFn convert = Find<ConvertFn>(c.exportName);
    ASSERT_NE(convert, nullptr) << c.exportName;
    EXPECT_EQ(convert(kMissing, c.output), Code(0x80040203)) << c.exportName;
    EXPECT_FALSE(Exists(c.output)) << c.exportName << " created " << c.output;
  }
}

TEST_F(HostTest, Mp3AtARateNoWriterOffersFailsBeforeTouchingFiles) {
  const char* const kOutput = "host-100kbps.mp3";
  std::remove(kOutput);
  const ConvertMp3Fn convert = Find<ConvertMp3Fn>("audioWAV2MP3");
  ASSERT_NE(convert, nullptr);
  // The input is missing too, yet the expected code is 0x80040200 rather than the open failure
  // 0x80040203, so the rate must be refused before the input is opened.
  EXPECT_EQ(convert("no-such-input.wav", kOutput, 100), Code(0x80040200));
  EXPECT_FALSE(Exists(kOutput));
}

}  // namespace
