#include "cli/Text.h"

#include <cstdio>

namespace audio::cli {
namespace {

void AppendLatin1(unsigned char byte, std::string* out) {
  if (byte < 0x80) {
    out->push_back(static_cast<char>(byte));
  } else {
    // A byte of 0x80 or more becomes two bytes, for example 0xE9 becomes 0xC3 0xA9.
    out->push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out->push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
}

// The length of the valid UTF-8 sequence at `i`, or 0.
size_t SequenceLength(const std::string& text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length;
  unsigned minimum;
  unsigned code;
  if (lead < 0x80) return 1;
  // The lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall through to the
  // rejecting else branch, as do bytes above 0xF4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong encodings: E0 80 80 decodes to 0, which is below 0x800. UTF-16
  // surrogates are rejected too.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (char c : text) AppendLatin1(static_cast<unsigned char>(c), &out);
  return out;
}

std::string AsUtf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      AppendLatin1(static_cast<unsigned char>(text[i]), &out);
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Only bytes below 0x20 are escaped, and bytes of 0x80 or more pass through unchanged, so
        // the input must already be UTF-8.
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonBytesString(const std::string& bytes) {
  std::string text;
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    if (length != 0) {
      text.append(bytes, i, length);
      i += length;
      continue;
    }
    const std::string valid = JsonString(text);
    out.append(valid, 1, valid.size() - 2);
    text.clear();
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(bytes[i]));
    out += escape;
    ++i;
  }
  const std::string valid = JsonString(text);
  out.append(valid, 1, valid.size() - 2);
  return out + "\"";
}

size_t Utf8Length(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so "é" (C3 A9) counts as 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace audio::cli
