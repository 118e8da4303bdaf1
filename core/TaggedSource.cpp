/*
 * Holds a source's stream format, channel mask and a fixed array of owned, malloc'd tag strings,
 * which the destructor frees. SetTag cleans and copies each text. AddCue rebuilds the cue-list tag
 * through SetTag as comma-separated `position="label"` entries, and GetCue parses one entry back
 * out of such a list.
 */
#include "core/TaggedSource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace audio {

TaggedSource::~TaggedSource() {
  for (char*& tag : tags_) {
    std::free(tag);
    tag = nullptr;
  }
}

StreamFormat TaggedSource::GetFormat() {
  // The frames still to come: the total less those already read.
  return {frames - position, channels, rate, blockFrames};
}

const char* TaggedSource::GetTag(int index) {
  if (index < 0 || index >= kTagCount) return nullptr;
  return tags_[index];
}

u32 TaggedSource::GetChannelMask() {
  return channelMask != 0 ? channelMask : DefaultChannelMask(channels);
}

void TaggedSource::SetTag(int index, const char* text, int length) {
  if (index < 0 || index >= kTagCount) return;
  // The old text is freed before text is checked, so a null or all-blank text empties the slot.
  std::free(tags_[index]);
  tags_[index] = nullptr;
  if (text == nullptr) return;

  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  while (n > 0 && *text == ' ') {
    ++text;
    --n;
  }
  // An embedded zero ends the text even when an explicit length reaches past it: "  ab\0cd" with
  // length 7 loses two blanks, leaving n = 5, then stops at the zero with n = 2, "ab".
  if (const void* zero = std::memchr(text, 0, n)) {
    n = static_cast<size_t>(static_cast<const char*>(zero) - text);
  }
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 0x20) --n;
  if (n == 0) return;

  char* copy = static_cast<char*>(std::malloc(n + 1));
  // When memory runs out the slot stays empty; the old text is already gone.
  if (copy == nullptr) return;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    copy[i] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
  copy[n] = '\0';
  tags_[index] = copy;
}

void TaggedSource::AddCue(u32 cuePosition, const char* label) {
  std::string list;
  if (const char* current = tags_[kTagCueList]) {
    list = current;
    list += ',';
  }
  char number[16];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(cuePosition));
  list += number;
  list += "=\"";
  for (const char* p = label != nullptr ? label : ""; *p != '\0'; ++p) {
    // Quotes are dropped from the label so that GetCue's quote toggling stays paired: AddCue(100,
    // "b") after `0="a"` gives `0="a",100="b"`.
    if (*p != '"') list += *p;
  }
  list += '"';
  SetTag(kTagCueList, list.c_str(), static_cast<int>(list.size()));
}

bool GetCue(const char* list, int index, u32* position, char* label, int labelSize) {
  if (list == nullptr) return false;
  const char* p = list;
  // Skip `index` entries; commas inside a quoted label do not count.
  for (int skipped = 0; skipped < index; ++skipped) {
    bool quoted = false;
    while (*p != '\0' && (quoted || *p != ',')) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    if (*p == '\0') return false;
    ++p;  // the comma
  }
  while (*p == ' ') ++p;
  if (*p == '\0') return false;

  u32 value = 0;
  while (*p != '\0' && *p != '=') {
    // Each byte before '=' is taken as a decimal digit: "250" gives (2 * 10 + 5) * 10 + 0.
    value = value * 10 + static_cast<u32>(*p - '0');
    ++p;
  }
  if (*p == '\0') return false;
  ++p;  // '='

  int limit;
  char end;
  if (*p == '"') {
    ++p;
    end = '"';
    limit = labelSize - 2;
  } else {
    end = ',';
    limit = labelSize - 1;
  }
  int n = 0;
  // A quoted label stops at its closing quote; an unquoted one stops at the next comma.
  while (n < limit && p[n] != '\0' && p[n] != end) {
    label[n] = p[n];
    ++n;
  }
  if (labelSize > 0) label[n] = '\0';
  *position = value;
  return true;
}

}  // namespace audio
