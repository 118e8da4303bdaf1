/*
 * Parses the K/N text of --shard into a Shard, with each part plain decimal digits.
 */
#include "cli/Shard.h"

namespace audio::cli {
namespace {

constexpr size_t kMaxShards = 1000000000;

bool ParseCount(const std::string& text, size_t* value) {
  // Empty parts, parts of more than 10 characters and signs or spaces such as "+2" are refused.
  if (text.empty() || text.size() > 10) return false;
  size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  if (v > kMaxShards) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseShard(const std::string& text, Shard* shard, std::string* error) {
  const std::string::size_type slash = text.find('/');
  size_t index = 0, count = 0;
  if (slash == std::string::npos || !ParseCount(text.substr(0, slash), &index) ||
      !ParseCount(text.substr(slash + 1), &count)) {
    *error = "--shard takes K/N, two numbers such as 2/8, not \"" + text + "\"";
    return false;
  }
  // Texts such as "0/4" or "3/2" parse but are refused here; K counts from 1 because InShard
  // subtracts one.
  if (count == 0 || index == 0 || index > count) {
    *error = "--shard " + text + ": K/N needs 1 <= K <= N (share K of N, counted from 1)";
    return false;
  }
  shard->index = index;
  shard->count = count;
  return true;
}

}  // namespace audio::cli
