/*
 * Maps a result code to its fixed English message. It subtracts the failure base from the code and
 * uses the result to index a table. Success values get "No error", and codes outside the table or
 * on a null row get "Unknown error".
 */
#include "core/ResultCode.h"

namespace audio {
namespace {

// Indexed by code - 0x80040200; null rows have no message of their own.
constexpr const char* kMessages[] = {
    "Unknown error",
    "Invalid parameter",
    "Out of memory",
    "Couldn't open file",
    "Couldn't create file",
    "Couldn't read from file",
    "Couldn't write to file",
    "Invalid operation sequence",
    "Unsupported data format",
    "Unsupported channel format",
    "Unsupported file format",
    "Unsupported compression type",
    "File is corrupt or not of the expected format",
    "Invalid or corrupted file",
    "The file does not contain any audio data",
    nullptr,
    "Missing required component",
    "Operation cancelled",
};

}  // namespace

const char* ResultMessage(ResultCode code) {
  if (code >= 0) return "No error";
  // The unsigned subtraction wraps any code below the base to a huge offset, so one bound check
  // rejects both sides; e.g. 0x80040211 gives offset 17, "Operation cancelled", while 0x8004020F
  // hits the null row.
  const u32 offset = static_cast<u32>(code) - 0x80040200u;
  constexpr u32 kCount = sizeof(kMessages) / sizeof(kMessages[0]);
  if (offset < kCount && kMessages[offset] != nullptr) return kMessages[offset];
  return "Unknown error";
}

}  // namespace audio
