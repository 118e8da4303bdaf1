// Why the last call of the general interface on a thread failed, worded as
// audioconv prints it: "Couldn't open file (0x80040203): No such file or
// directory".
#pragma once

#include <string>

#include "core/ResultCode.h"

namespace audio {

// Forgets the last reason of this thread; every call of the general
// interface starts with it.
void ClearLastReason();
// Records `code` with what is known beyond it (may be empty) as this
// thread's last reason, when it is a failure; returns `code`.
[[nodiscard]] ResultCode Fail(ResultCode code, const std::string& detail = std::string());
// This thread's last reason; empty after a success.
const std::string& LastReason();

// "Couldn't create file (0x80040204): Permission denied".
std::string DescribeResult(ResultCode code, const std::string& detail);

}  // namespace audio
