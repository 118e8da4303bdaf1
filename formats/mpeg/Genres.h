// The ID3v1 genre list and the text form genres take in tags.
#pragma once

#include <cstddef>

namespace audio {

constexpr int kGenreCount = 148;
// Genre number given to numbers outside the list ("Other").
constexpr int kOtherGenre = 12;
// Room for the longest text FormatGenre writes, with its zero.
constexpr size_t kGenreTextSize = 32;

// The name of genre `number` (0 to kGenreCount - 1); null outside the list.
const char* GenreName(int number);

// Writes the text of genre `number` into `out` (kGenreTextSize bytes): the
// name, preceded by "(number)" when `withNumber` is set. A number outside the
// list is written as kOtherGenre. Returns whether it was inside the list.
bool FormatGenre(char* out, int number, bool withNumber);

}  // namespace audio
