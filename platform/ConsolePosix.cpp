/*
 * Answers the terminal query with isatty; binary mode needs nothing, since POSIX streams never
 * translate line ends.
 */
#ifndef _WIN32

#include <unistd.h>

#include "platform/Console.h"

namespace audio::platform {

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) != 0;
}

void SetBinaryMode(std::FILE* /*stream*/) {}

}  // namespace audio::platform

#endif  // !_WIN32
