#include "formats/mpeg/Id3Genre.h"

#include <cstdio>
#include <cstring>

#include "formats/mpeg/Genres.h"

namespace audio {
namespace {

// The number in a genre reference "(17)" (the text between the
// parentheses). No digit check, as in the numbers the tag writers produced; a
// long run only has to stay out of the list without overflowing.
int GenreNumber(const char* text, u32 length) {
  int number = 0;
  for (u32 i = 0; i < length; ++i) {
    number = number * 10 + (static_cast<unsigned char>(text[i]) - 48);
    if (number > kGenreCount || number < 0) number = kGenreCount;
  }
  return number;
}

}  // namespace

// Rewrites a genre text in place into the genre it gives and returns the new
// length. Leading references name list genres: "(17)", "(17)Rock" and
// "(17)(26)" give "(17)Rock" (the first reference wins, as the first genre
// does in every reader), "(RX)" and "(CR)" give "Remix" and "Cover". Text
// after the references refines the genre and is the genre itself when it is
// not just the list name ("(4)Eurodisco" gives "Eurodisco"); "((" starts a
// text that begins with "(". A bare number below the list's end is a
// reference too, as version 2.4 writes it.
u32 ResolveGenre(char* text, u32 length) {
  u32 i = 0;
  int number = -1;
  const char* word = nullptr;
  bool referenced = false;
  while (i < length && text[i] == '(' && !(i + 1 < length && text[i + 1] == '(')) {
    u32 close = i + 1;
    while (close < length && text[close] != ')') ++close;
    const char* inside = text + i + 1;
    const u32 insideLength = close - i - 1;
    if (!referenced) {
      if (insideLength == 2 && std::memcmp(inside, "RX", 2) == 0) {
        word = "Remix";
      } else if (insideLength == 2 && std::memcmp(inside, "CR", 2) == 0) {
        word = "Cover";
      } else {
        number = GenreNumber(inside, insideLength);
      }
      referenced = true;
    }
    i = close < length ? close + 1 : close;
  }
  if (!referenced) {
    if (length >= 2 && text[0] == '(' && text[1] == '(') {
      std::memmove(text, text + 1, length);  // with the zero
      return length - 1;
    }
    u32 digits = 0;
    while (digits < length && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 3 || digits != length) return length;
    const int bare = GenreNumber(text, length);
    if (GenreName(bare) == nullptr) return length;
    char genre[kGenreTextSize];
    FormatGenre(genre, bare, true);
    const u32 n = static_cast<u32>(std::strlen(genre));
    std::memcpy(text, genre, n + 1);
    return n;
  }
  while (i < length && text[i] == ' ') ++i;
  if (i + 1 < length && text[i] == '(' && text[i + 1] == '(') ++i;
  const char* refinement = text + i;
  u32 refinementLength = length - i;
  while (refinementLength > 0 &&
         static_cast<unsigned char>(refinement[refinementLength - 1]) <= 0x20)
    --refinementLength;
  const char* name = word != nullptr ? word : GenreName(number);
  if (refinementLength > 0 && !(name != nullptr && std::strlen(name) == refinementLength &&
                                std::memcmp(name, refinement, refinementLength) == 0)) {
    std::memmove(text, refinement, refinementLength);
    text[refinementLength] = '\0';
    return refinementLength;
  }
  char genre[kGenreTextSize];
  if (word != nullptr) {
    std::snprintf(genre, sizeof genre, "%s", word);
  } else {
    FormatGenre(genre, number, true);
  }
  const u32 n = static_cast<u32>(std::strlen(genre));
  std::memcpy(text, genre, n + 1);
  return n;
}

}  // namespace audio
