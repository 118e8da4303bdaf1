/*
 * Returns the version text that the build defines as AUDIO_VERSION_STRING.
 */
#include "api/LibraryVersion.h"

#include "AudioVersion.h"

namespace audio {

const char* LibraryVersion() {
  return AUDIO_VERSION_STRING;
}

}  // namespace audio
