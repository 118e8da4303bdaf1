// Text conversions for the tool's output: the library's texts are bytes in
// the Windows code page, the terminal and JSON want UTF-8.
#pragma once

#include <string>

namespace audio::cli {

// Each byte as the Latin-1 character of that value, in UTF-8.
std::string Latin1ToUtf8(const std::string& text);
// Valid UTF-8 stays as it is; any other byte is taken as Latin-1.
std::string AsUtf8(const std::string& text);
// A JSON string literal, quotes included, of UTF-8 text.
std::string JsonString(const std::string& utf8);
// A JSON string literal of bytes that are meant to be UTF-8 but need not be,
// such as a file name: valid UTF-8 stays as it is and every other byte is
// written as the escape \udcXX (Python's "surrogateescape"), so that the
// bytes can be recovered from the text.
std::string JsonBytesString(const std::string& bytes);
// The number of characters of UTF-8 text (for padding columns).
size_t Utf8Length(const std::string& utf8);

}  // namespace audio::cli
