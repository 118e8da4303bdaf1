/*
 * Keeps a failure message for each thread. Fail formats a failed code and its detail through
 * DescribeResult into a thread_local string; LastReason returns that string and ClearLastReason
 * empties it.
 */
#include "api/LastReason.h"

#include <cstdio>

namespace audio {
namespace {

thread_local std::string lastReason;

}  // namespace

void ClearLastReason() {
  lastReason.clear();
}

ResultCode Fail(ResultCode code, const std::string& detail) {
  if (Failed(code)) lastReason = DescribeResult(code, detail);
  return code;
}

const std::string& LastReason() {
  return lastReason;
}

std::string DescribeResult(ResultCode code, const std::string& detail) {
  char hex[16];
  // The code's bits as eight hexadecimal digits after "0x".
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = std::string(ResultMessage(code)) + " (" + hex + ")";
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace audio
