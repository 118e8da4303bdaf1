/*
 * Asks the C runtime whether a stream's descriptor is a console, and turns its line-end
 * translation off with _setmode.
 */
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>

#include "platform/Console.h"

namespace audio::platform {

bool IsTerminal(std::FILE* stream) {
  return ::_isatty(::_fileno(stream)) != 0;
}

void SetBinaryMode(std::FILE* stream) {
  ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace audio::platform

#endif  // _WIN32
