// Result codes: non-negative is success, failures are 0x80040200 + n.
#pragma once

#include "core/Types.h"

namespace audio {

using ResultCode = i32;

[[nodiscard]] constexpr ResultCode MakeFailure(u32 n) {
  return static_cast<ResultCode>(0x80040200u + n);
}

constexpr ResultCode kOk = 0;
constexpr ResultCode kUnknownError = MakeFailure(0x00);
constexpr ResultCode kInvalidParameter = MakeFailure(0x01);
constexpr ResultCode kOutOfMemory = MakeFailure(0x02);
constexpr ResultCode kCantOpenFile = MakeFailure(0x03);
constexpr ResultCode kCantCreateFile = MakeFailure(0x04);
constexpr ResultCode kCantReadFile = MakeFailure(0x05);
constexpr ResultCode kCantWriteFile = MakeFailure(0x06);
constexpr ResultCode kInvalidSequence = MakeFailure(0x07);
constexpr ResultCode kUnsupportedDataFormat = MakeFailure(0x08);
constexpr ResultCode kUnsupportedChannelFormat = MakeFailure(0x09);
constexpr ResultCode kUnsupportedFileFormat = MakeFailure(0x0A);
constexpr ResultCode kUnsupportedCompression = MakeFailure(0x0B);
constexpr ResultCode kFileCorrupt = MakeFailure(0x0C);
constexpr ResultCode kInvalidFile = MakeFailure(0x0D);
constexpr ResultCode kNoAudioData = MakeFailure(0x0E);
constexpr ResultCode kMissingComponent = MakeFailure(0x10);
constexpr ResultCode kCancelled = MakeFailure(0x11);

[[nodiscard]] constexpr bool Failed(ResultCode code) {
  return code < 0;
}
[[nodiscard]] constexpr bool Succeeded(ResultCode code) {
  return code >= 0;
}

// The fixed English message of a code: "No error" for every success value,
// "Unknown error" for failures outside the table. Never null, never freed.
const char* ResultMessage(ResultCode code);

}  // namespace audio
