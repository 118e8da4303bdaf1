/*
 * Finds where a Lyrics3 block begins, given the offset where it ends. The nine-byte end mark picks
 * the version: "LYRICSEND" has no size, so the bytes before it are searched for "LYRICSBEGIN";
 * "LYRICS200" has six decimal digits before the mark giving the distance back to it, which is then
 * checked. A failed read or any mismatch gives back `end`.
 */
#include "formats/mpeg/Lyrics3.h"

#include <cstdlib>
#include <cstring>

#include "formats/mpeg/TagBytes.h"

namespace audio {
namespace {

constexpr char kBegin[] = "LYRICSBEGIN";
constexpr u32 kBeginBytes = 11;
// "LYRICS" and "END" or "200".
constexpr u32 kEndMarkBytes = 9;
constexpr u32 kSizeDigits = 6;
constexpr u32 kSmallestBlock = 21;
// Version 1 has no size field: its start is searched for this far back.
constexpr u32 kVersion1Window = 5100;

u32 FindVersion1Start(platform::FileHandle file, u32 end, int* readError) {
  // Clamping to `end` keeps `end - window` from wrapping: with `end` at 3000, bytes 0 to 2999 are
  // read.
  const u32 window = end < kVersion1Window ? end : kVersion1Window;
  static_assert(kVersion1Window <= 8192, "the window is read onto the stack");
  u8 bytes[kVersion1Window];
  if (platform::ReadAt(file, end - window, bytes, window, readError) != window) return end;
  // The earliest match, farthest back, wins; a candidate needs 20 bytes up to `end`, room for both
  // marks.
  for (u32 i = 0; i + 20 <= window; ++i) {
    if (std::memcmp(bytes + i, kBegin, kBeginBytes) == 0) return end - window + i;
  }
  return end;
}

u32 FindVersion2Start(platform::FileHandle file, u32 end, int* readError) {
  char digits[kSizeDigits + 1] = {};
  if (platform::ReadAt(file, end - kEndMarkBytes - kSizeDigits, digits, kSizeDigits, readError) !=
      kSizeDigits) {
    return end;
  }
  // Digits that are not all numeric read as their leading number, or as 0 when the field starts
  // with none.
  const long size = std::strtol(digits, nullptr, 10);
  // The size counts from "LYRICSBEGIN" up to the digits; one that reaches
  // before the start of the file describes no block.
  if (size < 0 || static_cast<unsigned long>(size) > end - kEndMarkBytes - kSizeDigits) {
    return end;
  }
  // With `end` at 1000 and a size of 100, the candidate is 1000 - 9 - 6 - 100 = 885.
  const u32 candidate = end - kEndMarkBytes - kSizeDigits - static_cast<u32>(size);
  u8 begin[kBeginBytes];
  if (platform::ReadAt(file, candidate, begin, kBeginBytes, readError) != kBeginBytes ||
      std::memcmp(begin, kBegin, kBeginBytes) != 0) {
    return end;
  }
  return candidate;
}

}  // namespace

u32 FindLyrics3Start(platform::FileHandle file, u32 end, int* readError) {
  // This also keeps `end - kEndMarkBytes` from wrapping.
  if (end < kSmallestBlock) return end;
  u8 mark[kEndMarkBytes];
  if (platform::ReadAt(file, end - kEndMarkBytes, mark, kEndMarkBytes, readError) !=
          kEndMarkBytes ||
      std::memcmp(mark, "LYRICS", 6) != 0) {
    return end;
  }
  if (std::memcmp(mark + 6, "END", 3) == 0) return FindVersion1Start(file, end, readError);
  if (std::memcmp(mark + 6, "200", 3) == 0) return FindVersion2Start(file, end, readError);
  return end;
}

}  // namespace audio
