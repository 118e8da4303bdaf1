// One node's share of a list that many nodes convert (--shard K/N).
#pragma once

#include <cstddef>
#include <string>

namespace audio::cli {

struct Shard {
  size_t index = 1;  // K, from 1
  size_t count = 1;  // N
};

// Parses "K/N" with 1 <= K <= N, decimal digits only. On failure `error`
// says what is wrong.
bool ParseShard(const std::string& text, Shard* shard, std::string* error);

// Whether the input at `position` of the list (from 0) is in the share: the
// K-th, the (K+N)-th, ... counted from 1. The N shares K = 1..N together
// hold every position exactly once.
inline bool InShard(size_t position, const Shard& shard) {
  return position % shard.count == shard.index - 1;
}

}  // namespace audio::cli
